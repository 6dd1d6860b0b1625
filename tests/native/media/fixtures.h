#pragma once
// Small pictures made on the spot for the media tests.
#include <vips/vips8>

#include <cstdint>
#include <string>
#include <vector>

#include "media/picture.h"

namespace fixtures {

using zelvo::media::Bytes;

struct Rgb {
  std::uint8_t r, g, b;
};

// Pixels with a smooth gradient (bands 1–4; alpha, when present, is 255).
Bytes gradient(std::uint32_t w, std::uint32_t h, int bands);
// Four solid quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
Bytes quadrants(std::uint32_t w, std::uint32_t h);
vips::VImage image(const Bytes& pixels, std::uint32_t w, std::uint32_t h, int bands,
                   VipsBandFormat format = VIPS_FORMAT_UCHAR);
// Saves through libvips by suffix, e.g. ".jpg[Q=90]", ".png", ".gif", ".webp", ".tif".
Bytes save(const vips::VImage& image, const std::string& suffix);
// A solid picture of one sRGB colour.
vips::VImage solid(std::uint32_t w, std::uint32_t h, Rgb colour);
// The picture's pixels converted from sRGB to a libvips built-in profile ("p3",
// "cmyk") and tagged with it; depth 8 or 16.
vips::VImage in_profile(const vips::VImage& srgb, const char* profile, int depth = 8);
// A white opaque square [from, to) on each axis, on transparent black.
vips::VImage white_square_on_transparent(std::uint32_t side, std::uint32_t from, std::uint32_t to);
// JPEG with an EXIF orientation tag (0: none).
Bytes jpeg_with_orientation(const vips::VImage& image, int orientation);
// A 24-bit bottom-up BMP written by hand.
Bytes bmp24(std::uint32_t w, std::uint32_t h);
// A PNG signature and header chunk claiming the given size, and nothing else.
Bytes png_header_only(std::uint32_t w, std::uint32_t h);
// 8-bit RGBA pixels of a decoded picture at (x, y).
std::vector<std::uint8_t> rgba_at(const zelvo::media::Picture& p, std::uint32_t x, std::uint32_t y);
// A path in a fresh temporary folder removed at exit.
std::string temp_path(const std::string& name);

}  // namespace fixtures
