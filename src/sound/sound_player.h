#pragma once
// The interface sounds: WAV files handed over once by the page and played by
// name through GStreamer, from the bytes held in memory. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

class SoundPlayer {
 public:
  struct Options {
    // The GStreamer sink description; tests use a fakesink.
    std::string sink = "autoaudiosink";
    // Whether interface sounds may play now; by default the desktop's switch.
    std::function<bool()> allowed;
  };

  SoundPlayer();
  explicit SoundPlayer(Options options);
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Keeps the bytes under the name, replacing (and stopping) an earlier sound
  // of that name. Bytes that are not a playable WAV are not kept and leave an
  // earlier sound in place; the answer says whether the sound was kept.
  bool load(const std::string& name, const std::vector<std::uint8_t>& wav);
  // Plays the sound from its start, stopping it first when it still plays.
  // Silent when sounds are not allowed, for an unknown name, and when there is
  // no audio output (nothing waits for the device).
  void play(std::string_view name);

  bool has(std::string_view name) const;
  bool is_playing(std::string_view name) const;
  // How many times a sound was started since it was loaded.
  int starts(std::string_view name) const;

 private:
  struct Sound;
  struct Voice;
  Options m_options;
  bool m_gst_ready = false;
  std::map<std::string, std::unique_ptr<Sound>, std::less<>> m_sounds;
};

}  // namespace zelvo
