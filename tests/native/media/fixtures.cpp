/*
 * Builds the pixel buffers, libvips images and encoded files that the media tests feed to the
 * decoder. Raw buffers are interleaved, row-major, one byte per band. image() wraps them with a
 * matching interpretation and save() encodes them through libvips by suffix, while bmp24 and
 * png_header_only write their bytes by hand so the headers can claim whatever a test needs.
 * temp_path hands out paths in one folder, made on first use and removed at program exit.
 */
#include "fixtures.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "media/codec_internal.h"

namespace fixtures {

// Band 0 runs from 0 to 255 across, band 1 from top to bottom, band 2 is (x + y) mod 256, and band
// 3 is 255; with two bands the second is forced to 255 so it works as opaque alpha. For w = 40, x
// = 20 gives 20·255/39 = 130. The max with 1 avoids dividing by zero on a one-pixel axis.
Bytes gradient(std::uint32_t w, std::uint32_t h, int bands) {
  Bytes px(std::size_t(w) * h * bands);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * bands];
      std::uint8_t v[4] = {std::uint8_t(x * 255 / std::max(1u, w - 1)), std::uint8_t(y * 255 / std::max(1u, h - 1)),
                           std::uint8_t((x + y) & 0xff), 255};
      for (int b = 0; b < bands; ++b) p[b] = (bands == 2 && b == 1) ? 255 : v[b];
    }
  return px;
}

Bytes quadrants(std::uint32_t w, std::uint32_t h) {
  Bytes px(std::size_t(w) * h * 3);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // The split is at w/2 and h/2, so for an odd size the extra column or row goes to the right
      // or bottom half; with w = 5, columns 2 to 4 are right.
      bool right = x >= w / 2, bottom = y >= h / 2;
      Rgb c = !bottom ? (!right ? Rgb{255, 0, 0} : Rgb{0, 255, 0}) : (!right ? Rgb{0, 0, 255} : Rgb{255, 255, 255});
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return px;
}

// Calls ensure_codec before it touches libvips. One or two bands count as grey and more count as
// RGB; VIPS_FORMAT_USHORT picks the 16-bit variant of either.
vips::VImage image(const Bytes& pixels, std::uint32_t w, std::uint32_t h, int bands, VipsBandFormat format) {
  zelvo::media::ensure_codec();
  bool wide = format == VIPS_FORMAT_USHORT;
  VipsInterpretation interp = bands <= 2 ? (wide ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                                         : (wide ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
  return zelvo::media::memory_image(pixels.data(), pixels.size(), w, h, bands, format, interp);
}

// The buffer from libvips is copied into Bytes and then released with g_free.
Bytes save(const vips::VImage& image, const std::string& suffix) {
  void* buf = nullptr;
  std::size_t size = 0;
  image.write_to_buffer(suffix.c_str(), &buf, &size);
  Bytes out(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + size);
  g_free(buf);
  return out;
}

vips::VImage solid(std::uint32_t w, std::uint32_t h, Rgb colour) {
  Bytes px(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < px.size(); i += 3) {
    px[i] = colour.r;
    px[i + 1] = colour.g;
    px[i + 2] = colour.b;
  }
  return image(px, w, h, 3);
}

// Names sRGB as the input profile, so the untagged pixels are read as sRGB before icc_transform
// converts them.
vips::VImage in_profile(const vips::VImage& srgb, const char* profile, int depth) {
  return srgb.icc_transform(profile, vips::VImage::option()->set("input_profile", "srgb")->set("depth", depth));
}

vips::VImage white_square_on_transparent(std::uint32_t side, std::uint32_t from, std::uint32_t to) {
  // Zero-filled means transparent black; every pixel inside the square gets all four bytes set to
  // 255.
  Bytes px(std::size_t(side) * side * 4, 0);
  for (std::uint32_t y = from; y < to; ++y)
    for (std::uint32_t x = from; x < to; ++x) std::fill_n(&px[(std::size_t(y) * side + x) * 4], 4, 255);
  return image(px, side, side, 4);
}

Bytes jpeg_with_orientation(const vips::VImage& img, int orientation) {
  vips::VImage copy = img.copy();
  // With 0, no orientation is set on the copy, so the file carries no tag.
  if (orientation) copy.set(VIPS_META_ORIENTATION, orientation);
  return save(copy, ".jpg[Q=95]");
}

Bytes bmp24(std::uint32_t w, std::uint32_t h) {
  // Each row is padded to a multiple of four bytes. w = 20 gives 60 bytes, already aligned, while
  // w = 30 gives 90, padded to 92.
  const std::uint32_t stride = (w * 3 + 3) & ~3u;
  // The pixels start after 54 bytes of headers: a 14-byte file header and a 40-byte info header.
  const std::uint32_t data_size = stride * h, file_size = 54 + data_size;
  Bytes b(file_size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, file_size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // One plane and 24 bits per pixel; the compression field is left at zero, meaning plain
  // uncompressed rows.
  b[26] = 1;
  b[28] = 24;
  put32(34, data_size);
  // The first stored row is the picture's bottom row, so y counts from the top and a correct
  // decoder has to flip the rows.
  for (std::uint32_t row = 0; row < h; ++row) {
    std::uint32_t y = h - 1 - row;  // bottom-up
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &b[54 + row * stride + x * 3];
      p[0] = std::uint8_t(y * 10);  // blue
      p[1] = 128;                   // green
      p[2] = std::uint8_t(x * 10);  // red
    }
  }
  return b;
}

// Bitwise CRC-32 with the reflected polynomial, the checksum PNG puts after each chunk. It covers
// the chunk type and data but not the length.
static std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return c ^ 0xffffffffu;
}

Bytes png_header_only(std::uint32_t w, std::uint32_t h) {
  // The PNG signature, then the header chunk's length 13 and its type.
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  auto be32 = [&](std::uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  be32(w);
  be32(h);
  b.insert(b.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  // The CRC starts at byte 12, the chunk type, and covers 4 type bytes plus 13 data bytes.
  be32(crc32(b.data() + 12, 17));
  // A small IDAT (a valid empty-ish zlib stream) and IEND, so that the header can be read.
  const std::size_t idat = b.size();
  be32(8);
  b.insert(b.end(), {'I', 'D', 'A', 'T', 0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00});
  // The +4 skips the chunk length; 12 covers the type and the 8 data bytes.
  be32(crc32(b.data() + idat + 4, 12));
  const std::size_t iend = b.size();
  be32(0);
  b.insert(b.end(), {'I', 'E', 'N', 'D'});
  be32(crc32(b.data() + iend + 4, 4));
  return b;
}

// Converts the whole picture to RGBA8 on every call, so each pixel read costs a full conversion.
std::vector<std::uint8_t> rgba_at(const zelvo::media::Picture& p, std::uint32_t x, std::uint32_t y) {
  auto px = p.to_rgba8();
  const std::uint8_t* q = &px.data[(std::size_t(y) * px.width + x) * 4];
  return {q[0], q[1], q[2], q[3]};
}

std::string temp_path(const std::string& name) {
  // Made once, on the first call. mkdtemp fills in the X's and creates the folder, and a failure
  // throws.
  static const std::filesystem::path dir = [] {
    char tmpl[] = "/tmp/zelvo-media-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    std::filesystem::path d = tmpl;
    return d;
  }();
  // A function-local static whose destructor runs at program exit and removes the folder with all
  // its files; errors go into the error_code and are not reported.
  static struct Cleanup {
    std::filesystem::path d;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  } cleanup{dir};
  return (dir / name).string();
}

}  // namespace fixtures
