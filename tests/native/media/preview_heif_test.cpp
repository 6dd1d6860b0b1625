/*
 * Tests two media paths. preview_data_url turns image bytes into a base64 JPEG data URL whose
 * picture fits 240 on each side. convert_heif rewrites heic, heif or avif bytes as JPEG, or as PNG
 * when the source has see-through pixels, at full or preview size. Fixtures build pictures through
 * vips and save them in a chosen format, and decode_data_url undoes the data URL so its picture
 * can be measured. Failures give an empty result, or an error whose text names the extension
 * passed in.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "fixtures.h"
#include "media/decode.h"
#include "media/heif_convert.h"
#include "media/preview.h"

using namespace zelvo::media;
namespace fx = fixtures;

namespace {

// Every preview must start with exactly this text; decode_data_url strips it before base64
// decoding.
constexpr std::string_view PREFIX = "data:image/jpeg;base64,";

// Checks the URL's shape, meaning the prefix and no line breaks in the base64, and that the
// payload sniffs as JPEG. It then decodes ignoring any orientation tag, so tests see the stored
// pixel size.
zelvo::Result<Picture> decode_data_url(const std::string& url) {
  EXPECT_EQ(url.substr(0, PREFIX.size()), PREFIX);
  EXPECT_EQ(url.find('\n'), std::string::npos);
  gsize n = 0;
  // g_base64_decode allocates the output; the bytes are copied into a Bytes and the buffer is
  // released with g_free.
  guchar* raw = g_base64_decode(url.c_str() + PREFIX.size(), &n);
  Bytes jpeg(raw, raw + n);
  g_free(raw);
  EXPECT_EQ(sniff_format(jpeg), ImageFormat::Jpeg);
  return decode_image(jpeg, Orientation::Ignore);
}

// Each picture is scaled to fit a 240 by 240 box with its aspect kept. 4000x3000 scales by 0.06 to
// 240x180, 100x50 is enlarged by 2.4 to 240x120, and 30x600 scales by 0.4 to 12x240.
TEST(media_preview, FitsTwoHundredFortyBothWays) {
  struct Case {
    const char* name;
    Bytes bytes;
    Size size;
  };
  auto rgb = [](std::uint32_t w, std::uint32_t h) { return fx::image(fx::gradient(w, h, 3), w, h, 3); };
  const Case cases[] = {
      {"4000 x 3000 photograph", fx::save(rgb(4000, 3000), ".jpg"), {240, 180}},
      {"100 x 50 enlarged", fx::save(rgb(100, 50), ".png"), {240, 120}},
      {"tall webp", fx::save(rgb(30, 600), ".webp"), {12, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = preview_data_url(c.bytes);
    ASSERT_TRUE(url.has_value());
    auto p = decode_data_url(*url);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->size(), c.size);
  }
}

// Applying orientation 6 would make the 400x200 picture 200x400. The preview stays 240x120 with
// red at the top-left, so the tag is ignored.
TEST(media_preview, ShowsCodedPixelsWithoutOrientation) {
  auto img = fx::image(fx::quadrants(400, 200), 400, 200, 3);
  auto url = preview_data_url(fx::jpeg_with_orientation(img, 6));
  ASSERT_TRUE(url);
  auto p = decode_data_url(*url);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), (Size{240, 120}));
  auto tl = fx::rgba_at(*p, 5, 5);
  EXPECT_GT(tl[0], 200);  // still red at the top-left
  EXPECT_LT(tl[2], 60);
}

// Every pixel has alpha zero. Blending against a background would change the colour, so the stored
// 200,10,10 must come back within JPEG error.
TEST(media_preview, DropsAlphaWithoutBlending) {
  // 1000 wide is also shrunk while it loads.
  for (std::uint32_t side : {64u, 1000u}) {
    SCOPED_TRACE(side);
    Bytes px;
    for (std::uint32_t i = 0; i < side * side; ++i) px.insert(px.end(), {200, 10, 10, 0});
    auto url = preview_data_url(fx::save(fx::image(px, side, side, 4), ".png"));
    ASSERT_TRUE(url);
    auto p = decode_data_url(*url);
    ASSERT_TRUE(p);
    auto c = fx::rgba_at(*p, 100, 100);
    EXPECT_NEAR(c[0], 200, 8);
    EXPECT_NEAR(c[1], 10, 8);
  }
}

// Plain text, a PNG header claiming 50000x50000 with no image data, and an ICO header each give no
// URL instead of an error value.
TEST(media_preview, FailuresGiveNothing) {
  Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(preview_data_url(text));
  EXPECT_FALSE(preview_data_url(fx::png_header_only(50000, 50000)));
  Bytes ico = {0, 0, 1, 0, 1, 0, 16, 16};
  EXPECT_FALSE(preview_data_url(ico));
}

// Matching is exact and case-sensitive: uppercase HEIC and the longer heics are refused.
TEST(media_heif, OnlyThreeExtensionsTakeThisRoad) {
  for (auto e : {"heic", "heif", "avif"}) EXPECT_TRUE(is_converted_ext(e));
  for (auto e : {"HEIC", "jpg", "png", "", "heics"}) EXPECT_FALSE(is_converted_ext(e));
}

TEST(media_heif, ConvertsToJpegOrSeeThroughToPngFullAndPreview) {
  // An EXIF orientation inside a HEIF container is not the container's rotation:
  // libheif ignores it, and so must the file we write.
  auto opaque = fx::image(fx::gradient(1000, 600, 3), 1000, 600, 3).copy();
  opaque.set(VIPS_META_ORIENTATION, 6);
  // The left half see-through.
  Bytes px = fx::gradient(1000, 600, 4);
  // The alpha byte is zeroed for the 500 leftmost columns, since (i / 4) % 1000 is the column of
  // pixel i / 4 in a 1000-wide row.
  for (std::size_t i = 0; i < px.size(); i += 4)
    if ((i / 4) % 1000 < 500) px[i + 3] = 0;
  const auto clear = fx::image(px, 1000, 600, 4);
  struct Case {
    std::string name, ext;
    vips::VImage image;
    std::string options, out;
  };
  const Case cases[] = {
      {"opaque heic", "heic", opaque, ".heic[compression=hevc,Q=60]", "jpg"},
      {"opaque avif", "avif", opaque, ".avif[compression=av1,Q=60,effort=0]", "jpg"},
      {"see-through heic", "heic", clear, ".heic[compression=hevc,Q=60]", "png"},
      {"see-through avif", "avif", clear, ".avif[compression=av1,Q=60,effort=0]", "png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes heif = fx::save(c.image, c.options);
    // Each encoded file is converted twice. The preview of 1000x600 is scaled by 0.48, giving 480
    // by 288.
    for (auto [size, want] : {std::pair{ConvertSize::Full, Size{1000, 600}}, {ConvertSize::Preview, Size{480, 288}}}) {
      auto converted = convert_heif(heif, c.ext, size);
      ASSERT_TRUE(converted) << converted.error().text;
      EXPECT_EQ(converted->ext, c.out);
      EXPECT_EQ(sniff_format(converted->bytes), c.out == "png" ? ImageFormat::Png : ImageFormat::Jpeg);
      auto p = decode_image(converted->bytes, Orientation::Apply);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->size(), want);
      // No orientation tag survives: the coded and the oriented pictures agree.
      auto coded = decode_image(converted->bytes, Orientation::Ignore);
      // If orientation 6 survived, decoding with Apply would report 600 wide by 1000 high while
      // Ignore reports 1000x600, so equal sizes show no tag.
      EXPECT_EQ(coded->size(), p->size());
      if (c.out == "png") {
        // An eighth and seven eighths of the width sample well inside the clear and opaque halves;
        // the bounds of 8 and 247 allow for compression and resampling error.
        EXPECT_LE(fx::rgba_at(*p, want.width / 8, want.height / 2)[3], 8);
        EXPECT_GE(fx::rgba_at(*p, want.width * 7 / 8, want.height / 2)[3], 247);
      }
    }
  }
}

// Wrong bytes for the extension, a cut file, empty input and an extension outside the three all
// give "can't convert ." followed by the extension passed in.
TEST(media_heif, FailuresNameTheExtension) {
  Bytes png = fx::save(fx::image(fx::gradient(10, 10, 3), 10, 10, 3), ".png");
  Bytes cut = fx::save(fx::image(fx::gradient(64, 64, 3), 64, 64, 3), ".avif[compression=av1,Q=60,effort=0]");
  // Keeping only the first half of the AVIF file leaves its data incomplete, so decoding cannot
  // succeed.
  cut.resize(cut.size() / 2);
  struct Case {
    Bytes bytes;
    std::string ext, text;
  };
  const Case cases[] = {
      {png, "heic", "can't convert .heic"},
      {cut, "avif", "can't convert .avif"},
      {{}, "heif", "can't convert .heif"},
      {png, "png", "can't convert .png"},
  };
  for (const auto& c : cases) {
    auto r = convert_heif(c.bytes, c.ext, ConvertSize::Full);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text, c.text);
  }
}

}  // namespace
