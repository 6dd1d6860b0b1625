/*
 * Tests target-size rules, area-averaging resizing and the encoders. fit_within and thumbnail_size
 * only compute sizes. resize_exact resamples a Picture, and the encoders write PNG or JPEG bytes,
 * including from raw clipboard pixels and from a TIFF original. Results are checked by decoding
 * them again with decode_image and comparing sizes, pixels, bit depth and alpha rather than raw
 * bytes.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "media/decode.h"
#include "media/encode.h"
#include "media/resize.h"

using namespace zelvo::media;
namespace fx = fixtures;

namespace {

// The scale is the smaller of box width over width and box height over height. Each side is
// multiplied and rounded half away from zero, yet never drops below one. For 1x1000 in 120 the
// scale is 0.12; the width rounds to 0 but stays 1.
TEST(media_resize, FitWithinRoundsHalvesAwayAndEnlarges) {
  struct Case {
    Size in;
    double bw, bh;
    Size out;
  };
  const Case cases[] = {
      {{4000, 3000}, 240, 240, {240, 180}}, {{100, 50}, 240, 240, {240, 120}}, {{60, 30}, 120, 120, {120, 60}},
      {{1, 1000}, 120, 120, {1, 120}},      {{3, 2}, 1, 1, {1, 1}},            {{720, 480}, 120, 120, {120, 80}},
      {{5, 3}, 2, 2, {2, 1}},  // 3·0.4 = 1.2 → 1
      {{7, 3}, 2, 2, {2, 1}},  // 3·(2/7) = 0.857 → 1
      {{4, 3}, 2, 2, {2, 2}},  // 3·0.5 = 1.5 → 2 (half away from zero)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in.width) + "x" + std::to_string(c.in.height));
    EXPECT_EQ(fit_within(c.in, c.bw, c.bh), c.out);
  }
}

// 721x400 keeps a width of 720 and a height of 400·720/721 = 399.4, which rounds to 399. 800x20000
// ends at height 5760, a scale of 0.288, so its width is 230.4, which rounds to 230. 720x100000 is
// left whole.
TEST(media_resize, ThumbnailSizeRule) {
  EXPECT_EQ(thumbnail_size({720, 100000}), (Size{720, 100000}));
  EXPECT_EQ(thumbnail_size({721, 400}), (Size{720, 399}));
  EXPECT_EQ(thumbnail_size({800, 20000}), (Size{230, 5760}));
  EXPECT_EQ(thumbnail_size({6000, 4000}), (Size{720, 480}));
  EXPECT_EQ(thumbnail_size({1, 1}), (Size{1, 1}));
}

// Builds an opaque one-pixel-high grey row, so every colour channel of a pixel holds the same
// value.
Picture grey_row(std::vector<std::uint8_t> values) {
  Bytes rgba;
  for (auto v : values) rgba.insert(rgba.end(), {v, v, v, 255});
  return Picture::from_rgba(std::uint32_t(values.size()), 1, rgba);
}

// Converts to 8-bit RGBA and keeps the first byte of each four, the red channel.
std::vector<int> reds(const Picture& p) {
  std::vector<int> out;
  auto px = p.to_rgba8();
  for (std::size_t i = 0; i < px.data.size(); i += 4) out.push_back(px.data[i]);
  return out;
}

// The two to one case averages each pair: (0 + 255) / 2 = 127.5 rounds to 128. Six to one averages
// all six to 35.
TEST(media_resize, AveragesTheCoveredArea) {
  struct Case {
    std::vector<std::uint8_t> in;
    std::uint32_t width;
    std::vector<int> out;
  };
  const Case cases[] = {
      {{0, 255, 0, 255}, 2, {128, 128}},
      {{0, 90, 180}, 2, {30, 150}},  // 0·1 + 90·½ over 1.5; 90·½ + 180·1 over 1.5
      {{10, 20, 30, 40, 50, 60}, 1, {35}},
      {{100}, 3, {100, 100, 100}},  // enlarging
      {{0, 240}, 3, {0, 120, 240}},   // the middle one covers a third of each
  };
  for (const auto& c : cases) {
    auto r = resize_exact(grey_row(c.in), {c.width, 1});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), (Size{c.width, 1}));
    EXPECT_EQ(reds(*r), c.out);
  }
}

TEST(media_resize, KeepsAlphaAndSixteenBitDepth) {
  // Two bands of 16-bit samples, grey plus alpha, so the buffer is 8·8·2·2 bytes, every byte 0x80.
  auto img = fx::image(Bytes(8 * 8 * 2 * 2, 0x80), 8, 8, 2, VIPS_FORMAT_USHORT);
  auto p = decode_image(fx::save(img, ".png"), Orientation::Apply);
  ASSERT_TRUE(p) << p.error().text;
  EXPECT_EQ(p->bit_depth(), 16);
  EXPECT_TRUE(p->has_alpha());
  auto r = resize_exact(*p, {3, 5});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), (Size{3, 5}));
  EXPECT_EQ(r->bit_depth(), 16);
  EXPECT_TRUE(r->has_alpha());
}

TEST(media_encode, JpegAndPngRoundTrip) {
  auto rgba = fx::gradient(30, 20, 4);
  // Only the first pixel's alpha changes, so has_transparent_pixel must find a single pixel.
  rgba[3] = 10;  // one see-through pixel
  Picture p = Picture::from_rgba(30, 20, rgba);
  EXPECT_TRUE(p.has_transparent_pixel());

  auto png = encode_png(p);
  ASSERT_TRUE(png) << png.error().text;
  auto back = decode_image(*png, Orientation::Apply);
  ASSERT_TRUE(back);
  // PNG keeps every RGBA byte exactly, while the JPEG check below only looks at size and the lost
  // alpha.
  EXPECT_EQ(back->to_rgba8().data, rgba);

  auto jpeg = encode_jpeg(p, 86);
  ASSERT_TRUE(jpeg) << jpeg.error().text;
  EXPECT_EQ(sniff_format(*jpeg), ImageFormat::Jpeg);
  auto j = decode_image(*jpeg, Orientation::Apply);
  ASSERT_TRUE(j);
  EXPECT_FALSE(j->has_alpha());
  EXPECT_EQ(j->size(), (Size{30, 20}));

  // Higher quality, more bytes: the setting reaches the encoder.
  auto noisy = Picture::from_rgba(64, 64, fx::gradient(64, 64, 4));
  EXPECT_LT(encode_jpeg(noisy, 30)->size(), encode_jpeg(noisy, 95)->size());
}

TEST(media_encode, PngKeepsTheColourTypeAndDepth) {
  auto grey16 = fx::image(Bytes(10 * 10 * 2, 0x33), 10, 10, 1, VIPS_FORMAT_USHORT);
  auto p = decode_image(fx::save(grey16, ".png"), Orientation::Apply);
  ASSERT_TRUE(p);
  auto png = encode_png(*p);
  ASSERT_TRUE(png);
  auto back = decode_image(*png, Orientation::Apply);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bit_depth(), 16);
  EXPECT_FALSE(back->has_alpha());
  // Offset 25 is 8 signature bytes, 4 chunk length, 4 chunk type, 4 width, 4 height and 1 bit
  // depth, so the byte after the depth.
  EXPECT_EQ((*png)[25], 0);  // IHDR colour type: grey
}

TEST(media_encode, TooTallForJpegFailsWithAFormatText) {
  // 65536 rows is one more than JPEG's 16-bit height field can hold.
  Picture tall = Picture::from_rgba(2, 65536, Bytes(2 * 65536 * 4, 200));
  auto jpeg = encode_jpeg(tall, 86);
  ASSERT_FALSE(jpeg);
  EXPECT_NE(jpeg.error().text.find("format"), std::string::npos) << jpeg.error().text;
}

TEST(media_encode, ClipboardPixelsBecomePng) {
  PixelBuffer px{5, 4, 4, fx::gradient(5, 4, 4)};
  auto png = encode_png_rgba(px);
  ASSERT_TRUE(png) << png.error().text;
  auto back = decode_image(*png, Orientation::Apply);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->to_rgba8().data, px.data);

  // Ten bytes are far fewer than the 80 that 5·4·4 needs, so encoding must fail.
  PixelBuffer short_buffer{5, 4, 4, Bytes(10)};
  EXPECT_FALSE(encode_png_rgba(short_buffer));
}

// A 40x20 TIFF tagged with orientation 6 must come out as 20x40 PNG pixels, read with Ignore. That
// proves the turn is baked into the pixels. The top-left pixel is then the old bottom-left blue.
TEST(media_encode, TiffOriginalRendersAsUprightPng) {
  auto img = fx::image(fx::quadrants(40, 20), 40, 20, 3).copy();
  img.set(VIPS_META_ORIENTATION, 6);
  auto png = render_tiff_as_png(fx::save(img, ".tif"));
  ASSERT_TRUE(png) << png.error().text;
  EXPECT_EQ(sniff_format(*png), ImageFormat::Png);
  auto back = decode_image(*png, Orientation::Ignore);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), (Size{20, 40}));
  EXPECT_EQ(fx::rgba_at(*back, 1, 1), (std::vector<std::uint8_t>{0, 0, 255, 255}));  // blue, bottom-left before

  // A PNG given as the TIFF original is refused.
  EXPECT_FALSE(render_tiff_as_png(fx::save(img, ".png")));
}

}  // namespace
