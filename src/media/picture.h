#pragma once
// A decoded picture: an opaque, cheaply copyable value. Pixels are shared
// between copies and never change once made.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zelvo::media {

using Bytes = std::vector<std::uint8_t>;

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// Interleaved 8-bit pixels, rows top to bottom, no padding.
struct PixelBuffer {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 3 (RGB) or 4 (RGBA)
  Bytes data;                  // width * height * channels bytes
};

class Picture {
 public:
  struct Impl;

  // Wraps 8-bit RGBA pixels (data.size() must be width * height * 4).
  static Picture from_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> data);

  std::uint32_t width() const;
  std::uint32_t height() const;
  Size size() const { return {width(), height()}; }
  // Whether the colour type carries an alpha channel (not whether any pixel is see-through).
  bool has_alpha() const;
  // 8 or 16 (bits per channel of the stored colour type).
  int bit_depth() const;
  // True when the picture has alpha and some pixel's alpha, as 8 bits, is at_most or less.
  bool has_transparent_pixel(std::uint8_t at_most = 249) const;

  PixelBuffer to_rgba8() const;  // alpha added as 255 when absent
  PixelBuffer to_rgb8() const;   // alpha dropped, no blending

  const Impl& impl() const { return *m_impl; }
  explicit Picture(std::shared_ptr<const Impl> impl);

 private:
  std::shared_ptr<const Impl> m_impl;
};

}  // namespace zelvo::media
