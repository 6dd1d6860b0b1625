/*
 * Implements Picture over a shared vips image: building one from RGBA bytes, size and colour-type
 * queries, a transparency scan and conversion to interleaved 8-bit RGB or RGBA. The readers walk
 * the image's pixel memory directly. Unsigned 16-bit images are read as 16-bit and every other
 * format as 8-bit, with 1 or 2 bands taken as grey (plus alpha) and 3 or 4 as RGB (plus alpha),
 * alpha being the last band.
 */
#include "media/picture.h"

#include <stdexcept>

#include "media/codec_internal.h"

namespace zelvo::media {
namespace {

// Reads channel c of pixel i as 8 bits.
template <class T>
std::uint8_t as8(const T* p) {
  // 16-bit values keep their high byte: 0xABCD gives 0xAB, 65535 gives 255.
  if constexpr (sizeof(T) == 1) return *p;
  else return std::uint8_t(*p >> 8);
}

template <class T>
PixelBuffer convert(const vips::VImage& image, std::uint32_t out_channels) {
  const auto* src = static_cast<const T*>(vips_image_get_data(image.get_image()));
  const std::uint32_t w = std::uint32_t(image.width()), h = std::uint32_t(image.height());
  const int bands = image.bands();
  const bool grey = bands <= 2;
  const bool alpha = bands == 2 || bands == 4;
  PixelBuffer out{w, h, out_channels, Bytes(std::size_t(w) * h * out_channels)};
  std::uint8_t* dst = out.data.data();
  const std::size_t n = std::size_t(w) * h;
  for (std::size_t i = 0; i < n; ++i, src += bands, dst += out_channels) {
    // Grey copies its one value into all three colour channels.
    std::uint8_t r = as8(src), g = grey ? r : as8(src + 1), b = grey ? r : as8(src + 2);
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    if (out_channels == 4) dst[3] = alpha ? as8(src + bands - 1) : 255;
  }
  return out;
}

PixelBuffer convert_any(const vips::VImage& image, std::uint32_t channels) {
  if (image.format() == VIPS_FORMAT_USHORT) return convert<std::uint16_t>(image, channels);
  return convert<std::uint8_t>(image, channels);
}

}  // namespace

Picture::Picture(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

Picture Picture::from_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> data) {
  ensure_codec();
  // A size that does not match the bytes throws, e.g. 2 × 2 with 15 bytes instead of 16.
  if (width == 0 || height == 0 || data.size() != std::size_t(width) * height * 4)
    throw std::invalid_argument("Picture::from_rgba: size does not match the pixel data");
  return make_picture(
      memory_image(data.data(), data.size(), width, height, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB));
}

std::uint32_t Picture::width() const { return std::uint32_t(m_impl->image.width()); }
std::uint32_t Picture::height() const { return std::uint32_t(m_impl->image.height()); }
bool Picture::has_alpha() const { return m_impl->image.bands() == 2 || m_impl->image.bands() == 4; }
int Picture::bit_depth() const { return m_impl->image.format() == VIPS_FORMAT_USHORT ? 16 : 8; }

bool Picture::has_transparent_pixel(std::uint8_t at_most) const {
  if (!has_alpha()) return false;
  const vips::VImage& image = m_impl->image;
  const int bands = image.bands();
  const std::size_t n = std::size_t(image.width()) * std::size_t(image.height());
  auto scan = [&](auto* p) {
    for (std::size_t i = 0; i < n; ++i, p += bands)
      if (as8(p + bands - 1) <= at_most) return true;
    return false;
  };
  const void* data = vips_image_get_data(image.get_image());
  if (image.format() == VIPS_FORMAT_USHORT) return scan(static_cast<const std::uint16_t*>(data));
  return scan(static_cast<const std::uint8_t*>(data));
}

PixelBuffer Picture::to_rgba8() const { return convert_any(m_impl->image, 4); }
PixelBuffer Picture::to_rgb8() const { return convert_any(m_impl->image, 3); }

}  // namespace zelvo::media
