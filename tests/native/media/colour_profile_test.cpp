// Pictures that carry a colour profile: everything made from them (thumbnail,
// palette, TIFF render, drag preview) holds sRGB numbers, and a profile that
// cannot be used leaves the numbers as they are.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "fixtures.h"
#include "media/decode.h"
#include "media/encode.h"
#include "media/import_media.h"
#include "media/preview.h"

using namespace zelvo::media;
namespace fx = fixtures;

namespace {

// The one sRGB colour every case starts from, and the colour each result must come back to within
// expect_near's tolerance.
constexpr fx::Rgb GREEN{30, 200, 60};

// Takes the red, green and blue of the middle pixel from the 8-bit RGBA copy and drops alpha; for
// 64×48 that is the pixel at (32, 24).
std::vector<int> centre(const Picture& p) {
  auto px = fx::rgba_at(p, p.width() / 2, p.height() / 2);
  return {px[0], px[1], px[2]};
}

// Parses a palette entry such as "#1ec83c" into {30, 200, 60}. If the text does not match, the
// expectation fails and any channel that was not parsed stays 0.
std::vector<int> hex_colour(const std::string& hex) {
  unsigned r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(hex.c_str(), "#%02x%02x%02x", &r, &g, &b), 3) << hex;
  return {int(r), int(g), int(b)};
}

// Passes when every channel is within 3 of the wanted value. The size check catches the empty
// vector that thumbnail_centre returns when one of its steps failed.
void expect_near(const std::vector<int>& seen, fx::Rgb want, const char* what) {
  ASSERT_EQ(seen.size(), 3u);
  const int w[3] = {want.r, want.g, want.b};
  for (int c = 0; c < 3; ++c)
    EXPECT_LE(std::abs(seen[c] - w[c]), 3) << what << " channel " << c << ": " << seen[0] << "," << seen[1] << ","
                                           << seen[2];
}

// Runs the whole import, decodes the stored thumbnail without turning it, and returns its centre;
// the first palette colour goes out through palette_first. Each failure is recorded and answered
// with an empty vector, so the caller's expect_near fails on size instead of indexing past the
// end.
std::vector<int> thumbnail_centre(const Bytes& bytes, std::vector<int>* palette_first) {
  auto m = prepare_import(bytes);
  EXPECT_TRUE(m) << m.error().text;
  if (!m) return {};
  auto thumb = decode_image(m->thumb_bytes, Orientation::Ignore);
  EXPECT_TRUE(thumb);
  if (!thumb) return {};
  EXPECT_FALSE(m->palette.empty());
  if (!m->palette.empty()) *palette_first = hex_colour(m->palette.front());
  return centre(*thumb);
}

// Attaches raw bytes as the ICC profile of a copy, so the caller's image keeps its own metadata.
vips::VImage with_profile_bytes(const vips::VImage& image, const void* data, std::size_t size) {
  vips::VImage copy = image.copy();
  vips_image_set_blob_copy(copy.get_image(), VIPS_META_ICC_NAME, data, size);
  return copy;
}

TEST(media_colour_profile, ThumbnailsAndPalettesOfProfiledPicturesAreSrgb) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  auto p3 = [](std::uint32_t w, std::uint32_t h, int depth = 8) {
    return fx::in_profile(fx::solid(w, h, GREEN), "p3", depth);
  };
  // As the case names say, the sizes check the sRGB result both when the picture is decoded at
  // full size and when the PNG or JPEG decoder shrinks it while loading.
  const Case cases[] = {
      {"P3 PNG at thumbnail size", fx::save(p3(64, 48), ".png")},
      {"P3 PNG shrunk while it loads", fx::save(p3(1600, 1000), ".png")},
      {"P3 JPEG shrunk by its decoder", fx::save(p3(3000, 2000), ".jpg[Q=95]")},
      {"16-bit P3 PNG", fx::save(p3(64, 48, 16), ".png")},
      {"P3 WebP", fx::save(p3(64, 48), ".webp[lossless]")},
      {"P3 TIFF", fx::save(p3(64, 48), ".tif")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> palette;
    expect_near(thumbnail_centre(c.bytes, &palette), GREEN, "thumbnail");
    expect_near(palette, GREEN, "palette");
  }
}

TEST(media_colour_profile, TiffRendersAndPreviewsOfProfiledPicturesAreSrgb) {
  const vips::VImage p3 = fx::in_profile(fx::solid(64, 48, GREEN), "p3");

  // The TIFF render comes back as PNG bytes, so it is decoded again before its centre is read.
  auto png = render_tiff_as_png(fx::save(p3, ".tif"));
  ASSERT_TRUE(png) << png.error().text;
  auto rendered = decode_image(*png, Orientation::Ignore);
  ASSERT_TRUE(rendered);
  expect_near(centre(*rendered), GREEN, "TIFF render");

  auto url = preview_data_url(fx::save(p3, ".png"));
  ASSERT_TRUE(url);
  // The preview is a base64 JPEG data URL, and only the text after this prefix is decoded back
  // into bytes.
  const std::string prefix = "data:image/jpeg;base64,";
  gsize n = 0;
  guchar* raw = g_base64_decode(url->c_str() + prefix.size(), &n);
  Bytes jpeg(raw, raw + n);
  g_free(raw);
  auto preview = decode_image(jpeg, Orientation::Ignore);
  ASSERT_TRUE(preview);
  expect_near(centre(*preview), GREEN, "preview");
}

TEST(media_colour_profile, AProfileThatCannotBeUsedKeepsTheNumbersAsTheyAre) {
  const vips::VImage srgb = fx::solid(64, 48, GREEN);
  // 320 bytes of 'x' do not form a usable profile. The CMYK profile below is well formed but
  // describes four bands, not these three.
  const std::string junk(320, 'x');
  const vips::VImage cmyk = fx::in_profile(srgb, "cmyk");
  const void* cmyk_profile = nullptr;
  std::size_t cmyk_size = 0;
  // Borrows the profile that in_profile attached to cmyk so it can be put on the plain sRGB
  // pixels; cmyk owns the pointer and outlives the cases.
  ASSERT_EQ(vips_image_get_blob(cmyk.get_image(), VIPS_META_ICC_NAME, &cmyk_profile, &cmyk_size), 0);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"JPEG with a damaged profile", fx::save(with_profile_bytes(srgb, junk.data(), junk.size()), ".jpg[Q=95]")},
      {"TIFF with a damaged profile", fx::save(with_profile_bytes(srgb, junk.data(), junk.size()), ".tif")},
      {"RGB TIFF carrying a CMYK profile", fx::save(with_profile_bytes(srgb, cmyk_profile, cmyk_size), ".tif")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> palette;
    // The stored numbers are already sRGB green, so setting the profile aside must give GREEN
    // unchanged.
    expect_near(thumbnail_centre(c.bytes, &palette), GREEN, "thumbnail");
    expect_near(palette, GREEN, "palette");
  }
}

}  // namespace
