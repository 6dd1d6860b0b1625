/*
 * Checks image_palette, which turns a picture into at most eight "#rrggbb" strings, using pictures
 * painted with exact pixel counts at the 120 × 120 working size. The worked cases pin its rules:
 * pixels below alpha 128 are left out while 128 counts at full colour, close colours merge into
 * the larger group, small groups can drop out, and vivid colour can outrank size. Separate tests
 * cover fit_within, which picks the working size, and lab_pixels, the conversion to CIE Lab.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "media/palette.h"
#include "media/resize.h"

using namespace zelvo::media;
namespace fx = fixtures;

namespace {

struct Patch {
  fx::Rgb colour;
  std::uint32_t pixels;  // painted row by row from the top left, after the previous patch
  std::uint8_t alpha = 255;
};

// A 120 × 120 picture (the working size, so the palette sees these exact pixels).
Picture painted(fx::Rgb background, std::vector<Patch> patches, std::uint8_t background_alpha = 255) {
  // Fills the background first, then overwrites pixels in reading order, patch by patch. at keeps
  // running across patches, so a first patch of 10,800 pixels covers the top 90 rows.
  Bytes px;
  for (int i = 0; i < 120 * 120; ++i) px.insert(px.end(), {background.r, background.g, background.b, background_alpha});
  std::size_t at = 0;
  for (const auto& p : patches)
    for (std::uint32_t i = 0; i < p.pixels; ++i, ++at) {
      std::uint8_t* q = &px[at * 4];
      q[0] = p.colour.r;
      q[1] = p.colour.g;
      q[2] = p.colour.b;
      q[3] = p.alpha;
    }
  return Picture::from_rgba(120, 120, px);
}

// A block of n pixels in the middle of a white picture (not a row, so it survives as one patch).
Picture white_with_block(fx::Rgb colour, int side_w, int side_h) {
  Bytes px;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) {
      // The block starts at (50, 50): 10×10 is 100 pixels in a square, while 10×1 is a single
      // 10-pixel run.
      bool in = x >= 50 && x < 50 + side_w && y >= 50 && y < 50 + side_h;
      fx::Rgb c = in ? colour : fx::Rgb{255, 255, 255};
      px.insert(px.end(), {c.r, c.g, c.b, 255});
    }
  return Picture::from_rgba(120, 120, px);
}

using Palette = std::vector<std::string>;

TEST(media_palette, WorkedExamples) {
  struct Case {
    const char* name;
    Picture picture;
    Palette palette;
  };
  const fx::Rgb white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
  // Numbers behind the cases: alpha 127 everywhere leaves nothing to count, so the palette is
  // empty. 10,800 red against 3,600 blue is 75 % to 25 % of 14,400, listed largest first. Grey
  // 0x80 covers 75 % and absorbs 0x8a, and a 100-pixel block is about 0.7 % of the picture, kept
  // when red but dropped when grey.
  const Case cases[] = {
      {"nothing opaque enough", painted(red, {}, 127), {}},
      {"white", painted(white, {}), {"#ffffff"}},
      {"black", painted({0, 0, 0}, {}), {"#000000"}},
      {"#3366cc", painted({0x33, 0x66, 0xcc}, {}), {"#3366cc"}},
      {"alpha 128 counts with its full colour", painted(red, {}, 128), {"#ff0000"}},
      {"10,800 red and 3,600 blue", painted(blue, {{red, 10800}}), {"#ff0000", "#0000ff"}},
      {"two near greys merge into the larger", painted({0x8a, 0x8a, 0x8a}, {{{0x80, 0x80, 0x80}, 10800}}),
       {"#808080"}},
      {"red and #e00000 stay apart", painted({0xe0, 0, 0}, {{red, 10800}}), {"#ff0000", "#e00000"}},
      {"100 red pixels survive on white", white_with_block(red, 10, 10), {"#ffffff", "#ff0000"}},
      {"100 grey pixels are dropped", white_with_block({0x80, 0x80, 0x80}, 10, 10), {"#ffffff"}},
      {"10 red pixels are dropped", white_with_block(red, 10, 1), {"#ffffff"}},
      {"see-through pixels are not counted", painted(blue, {{red, 7200, 0}}), {"#0000ff"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(image_palette(c.picture), c.palette);
  }
}

TEST(media_palette, NeverMoreThanEightColours) {
  // Sixteen vivid stripes, far apart in Lab.
  const fx::Rgb stripes[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0}, {255, 0, 255}, {0, 255, 255},
                             {128, 0, 0},   {0, 128, 0},   {0, 0, 128},     {128, 128, 0}, {128, 0, 128}, {0, 128, 128},
                             {255, 128, 0}, {128, 255, 0}, {255, 255, 255}, {0, 0, 0}};
  Bytes px;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 128; ++x) {
      // 128 columns make each of the 16 stripes exactly 8 wide; x / 8 runs from 0 to 15.
      const auto& c = stripes[x / 8];
      px.insert(px.end(), {c.r, c.g, c.b, 255});
    }
  auto palette = image_palette(Picture::from_rgba(128, 120, px));
  // Sixteen separate colours go in, but the result stops at eight.
  EXPECT_EQ(palette.size(), 8u);
}

TEST(media_palette, AColourfulSmallClusterOutranksALargerGrey) {
  // Eight well separated colours of ~12 % each, plus a 2 % vivid magenta and, largest
  // of the small ones, a 4 % grey: the magenta's chroma wins it the eighth place.
  const fx::Rgb big[] = {{255, 0, 0},   {0, 160, 0},   {0, 0, 255},   {255, 255, 0},
                         {0, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 140, 0}};
  Bytes px;
  auto push = [&](fx::Rgb c, int n) {
    for (int i = 0; i < n; ++i) px.insert(px.end(), {c.r, c.g, c.b, 255});
  };
  for (const auto& c : big) push(c, 1620);  // 8 × 1620 = 12,960
  push({128, 128, 128}, 1080);
  push({255, 0, 255}, 360);  // total 14,400
  // The actual shares of 14,400: each big colour has 1,620, or 11.25 %, the grey 1,080, or 7.5 %,
  // and the magenta 360, or 2.5 %.
  auto palette = image_palette(Picture::from_rgba(120, 120, px));
  ASSERT_EQ(palette.size(), 8u);
  EXPECT_NE(std::find(palette.begin(), palette.end(), "#ff00ff"), palette.end());
  EXPECT_EQ(std::find(palette.begin(), palette.end(), "#808080"), palette.end());
}

TEST(media_palette, WorkingCopySize) {
  // fit_within scales to fit the box and keeps the ratio: 60×30 doubles to 120×60, and 1×1000
  // scales by 0.12 but keeps a width of 1 instead of rounding to 0.
  EXPECT_EQ(fit_within({60, 30}, 120, 120), (Size{120, 60}));
  EXPECT_EQ(fit_within({1, 1000}, 120, 120), (Size{1, 120}));
  // A small picture is enlarged, not rejected; a thin one still has pixels.
  Bytes red;
  for (int i = 0; i < 60 * 30; ++i) red.insert(red.end(), {255, 0, 0, 255});
  EXPECT_EQ(image_palette(Picture::from_rgba(60, 30, red)), Palette{"#ff0000"});
  Bytes thin;
  for (int i = 0; i < 1000; ++i) thin.insert(thin.end(), {0, 0, 255, 255});
  EXPECT_EQ(image_palette(Picture::from_rgba(1, 1000, thin)), Palette{"#0000ff"});
}

TEST(media_palette, LabPixels) {
  // Opaque white, black at alpha 128, and a pixel at alpha 127; only the first two come back, so
  // lab_pixels uses the same alpha cut-off as the palette.
  Bytes px = {255, 255, 255, 255, 0, 0, 0, 128, 10, 20, 30, 127};
  auto lab = lab_pixels(px);
  ASSERT_EQ(lab.size(), 2u);
  EXPECT_NEAR(lab[0].L, 100.0f, 0.01f);
  EXPECT_NEAR(lab[0].a, 0.0f, 0.05f);
  EXPECT_NEAR(lab[0].b, 0.0f, 0.05f);
  EXPECT_NEAR(lab[1].L, 0.0f, 0.01f);
  auto red = lab_pixels(Bytes{255, 0, 0, 255});
  EXPECT_NEAR(red[0].L, 53.24f, 0.05f);
  EXPECT_NEAR(red[0].a, 80.09f, 0.1f);
  EXPECT_NEAR(red[0].b, 67.20f, 0.1f);
}

}  // namespace
