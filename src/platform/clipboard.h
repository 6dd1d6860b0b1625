#pragma once
// The general clipboard (the CLIPBOARD selection). Writes may be called on any
// thread; on the main thread they run at once, elsewhere they are handed to the
// main thread and waited for. Reads block the caller while the main thread
// asks the clipboard's owner asynchronously, so they must never be called on
// the main thread. Failures are ClipboardError kinds (clipboard_error_text).
// A picture is read as its undecoded bytes: decoding is left to our own codec.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error_text.h"
#include "core/result.h"

namespace zelvo::platform {

// 8-bit RGBA pixels, rows top to bottom, no padding (width * height * 4 bytes).
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The picture types read from the clipboard, in the order asked: TIFF first,
// then the other formats that our codec decodes. No other type is ever fetched.
inline constexpr const char* CLIPBOARD_IMAGE_TYPES[] = {"image/tiff", "image/png", "image/jpeg",
                                                        "image/gif",  "image/bmp", "image/webp"};

// A picture as the clipboard's owner gave it, not decoded.
struct ClipboardImageData {
  std::string type;  // one of CLIPBOARD_IMAGE_TYPES
  std::vector<std::uint8_t> bytes;
};

template <class T>
class ClipboardResult {
 public:
  ClipboardResult(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
  ClipboardResult(ClipboardError e) : m_v(std::in_place_index<1>, std::move(e)) {}
  bool ok() const { return m_v.index() == 0; }
  T& value() { return std::get<0>(m_v); }
  const T& value() const { return std::get<0>(m_v); }
  const ClipboardError& error() const { return std::get<1>(m_v); }
  // The value, or the error as the text that a command answers.
  Result<T> to_result() && {
    if (ok()) return std::get<0>(std::move(m_v));
    return err(clipboard_error_text(error()));
  }

 private:
  std::variant<T, ClipboardError> m_v;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Replaces the clipboard's contents with the text.
  virtual ClipboardResult<Unit> write_text(std::string_view text) = 0;
  // Replaces the clipboard's contents with the picture.
  virtual ClipboardResult<Unit> write_image(const RgbaImage& image) = 0;

  // The text; ContentNotAvailable when the clipboard holds none.
  virtual ClipboardResult<std::string> read_text() = 0;
  // The local files among the clipboard's file URIs, in clipboard order; an
  // empty list when it holds none.
  virtual ClipboardResult<std::vector<std::filesystem::path>> read_file_uris() = 0;
  // The bytes of the first type in CLIPBOARD_IMAGE_TYPES that the owner offers
  // and gives data for; ContentNotAvailable when there is none.
  virtual ClipboardResult<ClipboardImageData> read_image_data() = 0;
};

struct ClipboardLimits {
  // GTK hands over a transfer whole: a longer one is refused before it is copied.
  std::size_t max_transfer_bytes = std::size_t{1} << 30;
  // A read gives up when the clipboard's owner has not answered in this time
  // (a sender that stalls, or trickles its bytes, would keep it forever).
  std::chrono::milliseconds owner_wait{10000};
};

// GtkClipboard on the main thread (GLib's default main context).
std::unique_ptr<Clipboard> make_clipboard(ClipboardLimits limits = {});

}  // namespace zelvo::platform
