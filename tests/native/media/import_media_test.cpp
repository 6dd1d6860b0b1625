/*
 * Runs prepare_import on generated pictures and checks what it returns: the full size, the
 * thumbnail size and kind, thumbnail bytes that decode to that size, and a palette of one to eight
 * colours. The cases pin the rules: thumbnails at most 720 wide and 5760 high, PNG once a pixel's
 * alpha falls below 250 and JPEG otherwise, EXIF orientation applied before sizing, and the
 * codec's text passed through when something fails.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "media/decode.h"
#include "media/import_media.h"

using namespace zelvo::media;
namespace fx = fixtures;

namespace {

// A gradient whose left quarter has the given alpha (the rest is opaque).
Bytes with_alpha(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
  // The quarter is x < w/4 on every row; for a width of 64 that is 16 columns.
  Bytes px = fx::gradient(w, h, 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w / 4; ++x) px[(std::size_t(y) * w + x) * 4 + 3] = alpha;
  return fx::save(fx::image(px, w, h, 4), ".png");
}

TEST(media_import, ThumbnailSizesAndKinds) {
  struct Case {
    const char* name;
    Bytes bytes;
    Size full, thumb;
    const char* ext;
  };
  auto rgb = [](std::uint32_t w, std::uint32_t h) { return fx::image(fx::gradient(w, h, 3), w, h, 3); };
  // Expected sizes keep the ratio and round. 721×300 becomes 720×299.6, so 300. 800×20000 is
  // limited by height: 5760/20000 = 0.288, and 800·0.288 = 230.4, so 230. 2999×1001 gives
  // 1001·720/2999 = 240.3, so 240, and 900×60 gives 720×48.
  const Case cases[] = {
      {"720 wide keeps its size", fx::save(rgb(720, 300), ".jpg"), {720, 300}, {720, 300}, "jpg"},
      {"721 wide shrinks to 720", fx::save(rgb(721, 300), ".png"), {721, 300}, {720, 300}, "jpg"},
      {"tall picture fits 5760 high", fx::save(fx::image(fx::gradient(800, 20000, 1), 800, 20000, 1), ".png"),
       {800, 20000}, {230, 5760}, "jpg"},
      {"large jpeg, shrunk on load", fx::save(rgb(3000, 2000), ".jpg"), {3000, 2000}, {720, 480}, "jpg"},
      {"odd jpeg size", fx::save(rgb(2999, 1001), ".jpg"), {2999, 1001}, {720, 240}, "jpg"},
      {"alpha 249 gives png", with_alpha(64, 64, 249), {64, 64}, {64, 64}, "png"},
      {"transparent area survives the resize", with_alpha(900, 60, 0), {900, 60}, {720, 48}, "png"},
      {"alpha 250 everywhere gives jpg", with_alpha(64, 64, 250), {64, 64}, {64, 64}, "jpg"},
      {"gif", fx::save(rgb(50, 40), ".gif"), {50, 40}, {50, 40}, "jpg"},
      {"bmp", fx::bmp24(30, 20), {30, 20}, {30, 20}, "jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = prepare_import(c.bytes);
    ASSERT_TRUE(m) << m.error().text;
    EXPECT_EQ((Size{m->width, m->height}), c.full);
    EXPECT_EQ(m->thumb_size, c.thumb);
    EXPECT_EQ(m->thumb_ext, c.ext);
    auto thumb = decode_image(m->thumb_bytes, Orientation::Apply);
    ASSERT_TRUE(thumb) << thumb.error().text;
    EXPECT_EQ(thumb->size(), c.thumb);
    // The stored bytes must really be the kind thumb_ext names, judged from their signature.
    EXPECT_EQ(sniff_format(m->thumb_bytes), std::string(c.ext) == "png" ? ImageFormat::Png : ImageFormat::Jpeg);
    EXPECT_FALSE(m->palette.empty());
    EXPECT_LE(m->palette.size(), 8u);
  }
}

TEST(media_import, RotatedJpegIsStoredUpright) {
  auto img = fx::image(fx::quadrants(1600, 800), 1600, 800, 3);
  // Orientation 6 is a quarter turn, so the reported size is already swapped to 800×1600 and the
  // 720-wide limit gives 720×1440.
  auto m = prepare_import(fx::jpeg_with_orientation(img, 6));
  ASSERT_TRUE(m) << m.error().text;
  EXPECT_EQ(m->width, 800u);
  EXPECT_EQ(m->height, 1600u);
  EXPECT_EQ(m->thumb_size, (Size{720, 1440}));
  auto thumb = decode_image(m->thumb_bytes, Orientation::Apply);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->size(), (Size{720, 1440}));
  auto tl = fx::rgba_at(*thumb, 10, 10);  // blue quadrant turned to the top-left
  EXPECT_LT(tl[0], 40);
  EXPECT_GT(tl[2], 200);
}

// Square edges fall inside thumbnail pixels; for example 251/1000·720 = 180.72, so that pixel
// mixes white with transparent. If transparent black counted by its colour in such a mix, the
// visible edge would darken below 250, and the dark count catches this.
TEST(media_import, EdgesOfTransparentPicturesKeepTheirColour) {
  struct Case {
    const char* name;
    std::uint32_t side, from, to;
    bool wide;
  };
  // Edges that fall inside thumbnail pixels; the larger ones are also shrunk while they load.
  const Case cases[] = {{"1000 to 720", 1000, 251, 751, false},
                        {"2000 to 720", 2000, 501, 1501, false},
                        {"16-bit, 2000 to 720", 2000, 501, 1501, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vips::VImage square = fx::white_square_on_transparent(c.side, c.from, c.to);
    // Multiplying by 257 maps 255 to 65535 and 0 to 0, so the same square becomes a 16-bit RGBA
    // PNG.
    if (c.wide)
      square = (square.cast(VIPS_FORMAT_FLOAT) * 257)
                   .cast(VIPS_FORMAT_USHORT)
                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    auto m = prepare_import(fx::save(square, ".png"));
    ASSERT_TRUE(m) << m.error().text;
    ASSERT_EQ(m->thumb_ext, "png");
    auto thumb = decode_image(m->thumb_bytes, Orientation::Ignore);
    ASSERT_TRUE(thumb);
    auto px = thumb->to_rgba8();
    int seen = 0, dark = 0, partial = 0;
    for (std::size_t i = 0; i < px.data.size(); i += 4) {
      const std::uint8_t a = px.data[i + 3];
      // A fully transparent pixel has no colour to check, so only visible pixels are counted.
      if (a == 0) continue;
      ++seen;
      if (a < 255) ++partial;
      if (px.data[i] < 250 || px.data[i + 1] < 250 || px.data[i + 2] < 250) ++dark;
    }
    EXPECT_GT(partial, 0);  // the fixture does have see-through edge pixels
    EXPECT_EQ(dark, 0) << "of " << seen << " visible pixels";
  }
}

TEST(media_import, TooTallForAJpegThumbnailFails) {
  // A 4 × 66,000 grey PNG; 66,000 rows is more than the 65,535 a JPEG can record, and the refusal
  // text must mention "format".
  auto img = fx::image(fx::gradient(4, 66000, 1), 4, 66000, 1);
  auto m = prepare_import(fx::save(img, ".png"));
  ASSERT_FALSE(m);
  EXPECT_NE(m.error().text.find("format"), std::string::npos) << m.error().text;
}

TEST(media_import, FailuresCarryTheCodecText) {
  Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
  auto m = prepare_import(junk);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().text, "The image format could not be determined");

  auto jpeg = fx::save(fx::image(fx::gradient(300, 200, 3), 300, 200, 3), ".jpg");
  // A third of the JPEG keeps its header, so the format is found and the text has to come from
  // decoding.
  jpeg.resize(jpeg.size() / 3);
  auto cut = prepare_import(jpeg);
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().text.find("decode"), std::string::npos) << cut.error().text;
}

}  // namespace
