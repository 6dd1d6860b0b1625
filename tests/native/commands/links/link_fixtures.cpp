/*
 * Builds small test pictures from a fixed RGBA colour pattern and encodes them as PNG or JPEG. The
 * encoded bytes come back as a std::string so tests can serve them directly as HTTP bodies. If an
 * encoder reports failure, its error text is rethrown as a std::runtime_error, so a fixture never
 * returns an unusable picture.
 */
#include "commands/links/link_fixtures.h"

#include <stdexcept>

#include "media/encode.h"
#include "media/picture.h"

namespace zelvo::test {
namespace {

media::PixelBuffer pattern(std::uint32_t w, std::uint32_t h, int seed) {
  media::PixelBuffer p{w, h, 4, {}};
  p.data.resize(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.data[(std::size_t(y) * w + x) * 4];
      // Each channel wraps modulo 256 through the uint8_t cast and alpha is fully opaque, so the
      // same w, h and seed always give identical pixels and bytes.
      px[0] = std::uint8_t(x * 7 + seed * 31);
      px[1] = std::uint8_t(y * 5 + seed * 17);
      px[2] = std::uint8_t((x ^ y) + seed);
      px[3] = 255;
    }
  }
  return p;
}

std::string text(const media::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

std::string make_png(std::uint32_t w, std::uint32_t h, int seed) {
  auto png = media::encode_png_rgba(pattern(w, h, seed));
  if (!png.ok()) throw std::runtime_error(png.error().text);
  return text(*png);
}

std::string make_jpeg(std::uint32_t w, std::uint32_t h, int seed) {
  media::PixelBuffer p = pattern(w, h, seed);
  auto jpeg = media::encode_jpeg(media::Picture::from_rgba(w, h, p.data), 90);
  if (!jpeg.ok()) throw std::runtime_error(jpeg.error().text);
  return text(*jpeg);
}

}  // namespace zelvo::test
