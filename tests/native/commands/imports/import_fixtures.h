#pragma once
// Pictures, folders and events made on the spot for the import tests.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/events.h"
#include "media/picture.h"

namespace zelvo::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  std::string operator/(const std::string& rel) const { return (m_path / rel).string(); }

 private:
  std::filesystem::path m_path;
};

// Writes the file, making missing parent folders.
void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

// Encoded test pictures; the seed changes the pixels (and so the bytes).
Bytes jpeg_picture(std::uint32_t w, std::uint32_t h, int seed = 0);
Bytes png_picture(std::uint32_t w, std::uint32_t h, int seed = 0);
// RGBA PNG whose every alpha is `alpha` (one pixel gets `lowest_alpha`).
Bytes png_with_alpha(std::uint32_t w, std::uint32_t h, std::uint8_t alpha, std::uint8_t lowest_alpha);
Bytes encoded_as(const char* suffix, std::uint32_t w, std::uint32_t h, int seed = 0);  // ".gif", ".webp", ".tif"
Bytes bmp_picture(std::uint32_t w, std::uint32_t h);
// A JPEG of w × h coded pixels carrying an EXIF orientation.
Bytes jpeg_with_orientation(std::uint32_t w, std::uint32_t h, int orientation);
// HEIC (or AVIF) made from a JPEG by heif-enc; throws when it cannot run.
Bytes heif_picture(std::uint32_t w, std::uint32_t h, bool avif = false);

// Records every event, in order, from any thread.
class RecordingEvents : public EventSink {
 public:
  void emit(const std::string& event, const Json& payload) override;
  std::vector<std::pair<std::string, Json>> events() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, Json>> m_events;
};

}  // namespace zelvo::testing
