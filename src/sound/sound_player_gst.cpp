/*
 * Plays WAV sounds by name through GStreamer. Each Sound keeps the bytes loaded once, and each
 * play builds a fresh pipeline, a Voice, fed those bytes through appsrc. A Voice lives in its
 * Sound until the next play or a load of the same name replaces it, and its bus watch marks it
 * finished on end of stream or error.
 */
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "sound/sound_player.h"
#include "sound/sound_setting.h"
#include "sound/wav.h"

namespace zelvo {

// One run of a sound: its pipeline, alive until it ends or is restarted.
struct SoundPlayer::Voice {
  GstElement* pipeline = nullptr;
  // The bus watch id; on_message zeroes it when it returns G_SOURCE_REMOVE, so the destructor
  // never removes a source that is already gone.
  guint watch = 0;
  bool finished = false;

  ~Voice() {
    if (watch) g_source_remove(watch);
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

  static gboolean on_message(GstBus*, GstMessage* msg, gpointer data) {
    auto* voice = static_cast<Voice*>(data);
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_EOS:
      case GST_MESSAGE_ERROR:
        // Errors (no device, a plugin that gave up) end the sound quietly.
        voice->finished = true;
        voice->watch = 0;
        gst_element_set_state(voice->pipeline, GST_STATE_NULL);
        return G_SOURCE_REMOVE;
      default:
        return G_SOURCE_CONTINUE;
    }
  }
};

struct SoundPlayer::Sound {
  GBytes* wav = nullptr;
  std::unique_ptr<Voice> voice;
  int starts = 0;
  ~Sound() {
    voice.reset();
    g_bytes_unref(wav);
  }
};

SoundPlayer::SoundPlayer() : SoundPlayer(Options{}) {}

SoundPlayer::SoundPlayer(Options options) : m_options(std::move(options)) {
  // The default test is the desktop switch; the shared setting lives as long as the lambda that
  // holds it.
  if (!m_options.allowed) {
    auto setting = std::make_shared<InterfaceSoundSetting>();
    m_options.allowed = [setting] { return setting->allowed(); };
  }
  GError* error = nullptr;
  // A failed init is remembered, not reported: play stays silent while load still keeps sounds.
  m_gst_ready = gst_init_check(nullptr, nullptr, &error) != FALSE;
  g_clear_error(&error);
}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::load(const std::string& name, const std::vector<std::uint8_t>& wav) {
  // Bytes are checked once here; insert_or_assign destroys an earlier Sound of that name, which
  // stops its voice.
  if (!parse_wav(wav).ok()) return false;
  auto sound = std::make_unique<Sound>();
  sound->wav = g_bytes_new(wav.data(), wav.size());
  m_sounds.insert_or_assign(name, std::move(sound));
  return true;
}

void SoundPlayer::play(std::string_view name) {
  if (!m_gst_ready || !m_options.allowed()) return;
  auto it = m_sounds.find(name);
  if (it == m_sounds.end()) return;
  Sound& sound = *it->second;
  sound.voice.reset();  // a sound that still plays starts again from the beginning

  // The source is named src so it can be found below; the sink text is appended as given.
  std::string description = "appsrc name=src ! wavparse ! audioconvert ! audioresample ! " + m_options.sink;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // A pipeline can come back together with an error; either way this play is dropped.
  if (error) {
    g_clear_error(&error);
    if (pipeline) gst_object_unref(pipeline);
    return;
  }
  auto voice = std::make_unique<Voice>();
  voice->pipeline = pipeline;

  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  if (!src) return;
  GstCaps* caps = gst_caps_new_empty_simple("audio/x-wav");
  // The whole file goes in one buffer followed at once by end of stream, so wavparse sees complete
  // data.
  g_object_set(src, "caps", caps, "format", GST_FORMAT_BYTES, "size",
               static_cast<gint64>(g_bytes_get_size(sound.wav)), nullptr);
  gst_caps_unref(caps);
  gst_app_src_push_buffer(GST_APP_SRC(src), gst_buffer_new_wrapped_bytes(sound.wav));
  gst_app_src_end_of_stream(GST_APP_SRC(src));
  gst_object_unref(src);

  GstBus* bus = gst_element_get_bus(pipeline);
  // The watch holds the raw Voice pointer; the Voice destructor removes it.
  voice->watch = gst_bus_add_watch(bus, &Voice::on_message, voice.get());
  gst_object_unref(bus);

  // Without an audio device the automatic sink falls back to a silent one;
  // a sink that fails outright reports on the bus and the voice just ends.
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) voice->finished = true;
  sound.voice = std::move(voice);
  // Only plays that got a pipeline and a source count, including ones whose state change failed.
  ++sound.starts;
}

bool SoundPlayer::has(std::string_view name) const { return m_sounds.find(name) != m_sounds.end(); }

bool SoundPlayer::is_playing(std::string_view name) const {
  auto it = m_sounds.find(name);
  return it != m_sounds.end() && it->second->voice && !it->second->voice->finished;
}

int SoundPlayer::starts(std::string_view name) const {
  auto it = m_sounds.find(name);
  return it == m_sounds.end() ? 0 : it->second->starts;
}

}  // namespace zelvo
