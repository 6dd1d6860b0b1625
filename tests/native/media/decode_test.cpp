/*
 * Checks decode_image and the file and clipboard entry points on a generated picture in each
 * accepted format, and on inputs that must be refused. Every input is built in memory by the
 * fixtures helpers, so each case knows its exact size and alpha. Some refusals must match an exact
 * text; the rest only have to mention "format" or "decode", and none may span lines. Further tests
 * cover EXIF orientation with Apply and with Ignore, the size limit read from headers, and libvips
 * refusing SVG and PDF once ensure_codec has run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "fixtures.h"
#include "media/codec_internal.h"
#include "media/decode.h"

using namespace zelvo::media;
namespace fx = fixtures;

namespace {

// The loose check applied to every refusal text: it must contain "format" or "decode", and the
// match is case-sensitive.
bool damaged_text(const std::string& t) {
  return t.find("format") != std::string::npos || t.find("decode") != std::string::npos;
}

// One input together with the width, height and alpha flag its decode must report.
struct DecodeCase {
  const char* name;
  Bytes bytes;
  std::uint32_t width, height;
  bool alpha;
};

// Builds a 40×30 picture in every accepted format from a few shared sources; cases marked with
// alpha must still report alpha after encoding.
std::vector<DecodeCase> each_format() {
  auto rgb = fx::image(fx::gradient(40, 30, 3), 40, 30, 3);
  Bytes see_through = fx::gradient(40, 30, 4);
  // Byte 3 is the first pixel's alpha. Without this one see-through pixel, gradient would leave
  // every alpha at 255.
  see_through[3] = 0;
  auto rgba = fx::image(see_through, 40, 30, 4);
  auto grey = fx::image(fx::gradient(40, 30, 1), 40, 30, 1);
  // 40·30 samples of two bytes each, with every byte 0x7f, giving a flat 16-bit grey.
  auto grey16 = fx::image(Bytes(40 * 30 * 2, 0x7f), 40, 30, 1, VIPS_FORMAT_USHORT);
  return {
      {"jpeg", fx::save(rgb, ".jpg[Q=90]"), 40, 30, false},
      {"cmyk jpeg", fx::save(rgb.colourspace(VIPS_INTERPRETATION_CMYK), ".jpg"), 40, 30, false},
      {"grey jpeg", fx::save(grey, ".jpg"), 40, 30, false},
      {"png rgb", fx::save(rgb, ".png"), 40, 30, false},
      {"png rgba", fx::save(rgba, ".png"), 40, 30, true},
      {"png grey 16-bit", fx::save(grey16, ".png"), 40, 30, false},
      {"gif", fx::save(rgb, ".gif"), 40, 30, false},
      {"gif with transparency", fx::save(rgba, ".gif"), 40, 30, true},
      {"webp", fx::save(rgb, ".webp"), 40, 30, false},
      {"webp rgba", fx::save(rgba, ".webp[lossless]"), 40, 30, true},
      {"tiff", fx::save(rgb, ".tif"), 40, 30, false},
      {"bmp", fx::bmp24(40, 30), 40, 30, false},
  };
}

TEST(media_decode, EveryAllowedFormatDecodes) {
  for (const auto& c : each_format()) {
    SCOPED_TRACE(c.name);
    auto p = decode_image(c.bytes, Orientation::Apply);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->width(), c.width);
    EXPECT_EQ(p->height(), c.height);
    EXPECT_EQ(p->has_alpha(), c.alpha);
    auto rgba = p->to_rgba8();
    // to_rgba8 must give four bytes per pixel whatever the source bands or depth; for 40×30 that
    // is 4,800 bytes.
    EXPECT_EQ(rgba.data.size(), std::size_t(c.width) * c.height * 4);
  }
}

TEST(media_decode, BmpPixelsComeOutTopDown) {
  auto p = decode_image(fx::bmp24(20, 20), Orientation::Apply);
  ASSERT_TRUE(p) << p.error().text;
  // The writer puts red = 10·x, blue = 10·y with y counted from the top.
  EXPECT_EQ(fx::rgba_at(*p, 3, 0), (std::vector<std::uint8_t>{30, 128, 0, 255}));
  // Row 19 is the bottom row, and bmp24 stores it first in the file; finding blue 10·19 = 190
  // there shows the rows were flipped.
  EXPECT_EQ(fx::rgba_at(*p, 0, 19), (std::vector<std::uint8_t>{0, 128, 190, 255}));
}

TEST(media_decode, RefusedInputsGiveTheirTexts) {
  // A fixed seed gives the same noise, and so the same failure, on every run.
  std::mt19937 rng(7);
  Bytes noise(4096);
  for (auto& b : noise) b = std::uint8_t(rng());
  noise[0] = 0x13;  // not a signature
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  auto rgb = fx::image(fx::gradient(64, 48, 3), 64, 48, 3);
  Bytes jpeg = fx::save(rgb, ".jpg");
  // Half a JPEG keeps its header, so the format is recognised and the refusal has to come from
  // decoding.
  Bytes truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  // Keeps the first two thirds of an encoded file.
  auto cut = [](Bytes b) {
    b.resize(b.size() * 2 / 3);
    return b;
  };
  auto noisy = fx::image(fx::gradient(64, 48, 3), 64, 48, 3);
  // Only a box header that names the avif brand, with nothing after it; this is enough to be
  // recognised and refused by name.
  Bytes avif_brand = {0, 0, 0, 0x1c, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0};

  struct Case {
    const char* name;
    Bytes bytes;
    std::string exact;  // empty: only needs "format"/"decode"
  };
  // The first group must be refused before any decoding with an exact text. The truncated,
  // oversized and junk inputs only need a text of the loose kind.
  const Case cases[] = {
      {"random bytes", noise, "The image format could not be determined"},
      {"empty", {}, "The image format could not be determined"},
      {"svg", text("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>"),
       "The image format could not be determined"},
      {"pdf", text("%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"),
       "The image format could not be determined"},
      {"avif bytes", avif_brand, "The image format AVIF is not supported"},
      {"ico", text(std::string("\0\0\1\0\1\0", 6)), "The image format ICO is not supported"},
      {"truncated jpeg", truncated, ""},
      {"truncated png", cut(fx::save(noisy, ".png")), ""},
      {"truncated gif", cut(fx::save(noisy, ".gif")), ""},
      {"truncated webp", cut(fx::save(noisy, ".webp")), ""},
      {"truncated tiff", cut(fx::save(noisy, ".tif")), ""},
      {"truncated bmp", cut(fx::bmp24(64, 48)), ""},
      {"png header claiming 100000 x 100000", fx::png_header_only(100000, 100000), ""},
      {"png header claiming 20000 x 20000", fx::png_header_only(20000, 20000), ""},
      {"jpeg signature then junk", text("\xff\xd8\xff junk junk junk"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = decode_image(c.bytes, Orientation::Apply);
    ASSERT_FALSE(p);
    if (!c.exact.empty()) {
      EXPECT_EQ(p.error().text, c.exact);
    }
    EXPECT_TRUE(damaged_text(p.error().text)) << p.error().text;
    // No refusal text may contain a line break.
    EXPECT_EQ(p.error().text.find('\n'), std::string::npos);
  }
}

// Calls libvips directly after ensure_codec, so the block on the SVG and PDF loaders is checked at
// the libvips level and not only through decode_image's format sniffing.
TEST(media_decode, OtherLoadersAreBlockedEvenForDirectCalls) {
  ensure_codec();
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
  const std::string pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
  for (const std::string& doc : {svg, pdf}) {
    EXPECT_THROW(vips::VImage::new_from_buffer(doc.data(), doc.size(), ""), vips::VError);
    // Clears the error text libvips keeps from the failed load, so it does not show up in later
    // messages.
    vips_error_clear();
  }
  // The decoders we use stay open.
  Bytes png = fx::save(fx::image(fx::gradient(4, 4, 3), 4, 4, 3), ".png");
  EXPECT_NO_THROW(vips::VImage::new_from_buffer(png.data(), png.size(), ""));
}

TEST(media_decode, TruncatedFilesFailEveryTime) {
  // A decoder's "truncated" error must never get lost on the way out.
  auto noisy = fx::image(fx::gradient(64, 48, 3), 64, 48, 3);
  for (const char* suffix : {".jpg", ".png"}) {
    Bytes b = fx::save(noisy, suffix);
    b.resize(b.size() * 2 / 3);
    int decoded = 0;
    // Sixty tries on the same bytes; a single success fails the test, so an error that gets lost
    // only now and then is still caught.
    for (int i = 0; i < 60; ++i) decoded += bool(decode_image(b, Orientation::Apply));
    EXPECT_EQ(decoded, 0) << suffix;
  }
}

// The PNG claims 20000×20000 but holds almost no pixel data, so a 512 MiB refusal can only come
// from the sizes in its header.
TEST(media_decode, SizeLimitIsCheckedFromTheHeader) {
  auto p = decode_image(fx::png_header_only(20000, 20000), Orientation::Apply);
  ASSERT_FALSE(p);
  EXPECT_NE(p.error().text.find("512 MiB"), std::string::npos) << p.error().text;
  // A BMP claiming a huge size never reaches the decoder.
  Bytes bmp = fx::bmp24(4, 4);
  // Offsets 18 and 22 hold the width and height that bmp24 wrote; both are rewritten little-endian
  // while the file still holds only 4×4 pixels.
  for (int i = 0; i < 4; ++i) bmp[18 + i] = bmp[22 + i] = std::uint8_t(0x00004e20 >> (8 * i));  // 20000
  auto b = decode_image(bmp, Orientation::Apply);
  ASSERT_FALSE(b);
  EXPECT_NE(b.error().text.find("512 MiB"), std::string::npos) << b.error().text;
}

TEST(media_decode, ExifOrientationTurnsAndMirrors) {
  // Colours of the quadrants that must land at the top-left and top-right.
  enum Q { TL, TR, BL, BR };
  const std::vector<std::uint8_t> colour[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  struct Case {
    int orientation;
    Q top_left, top_right;
  };
  // Each case names the source quadrant that must end up at the top-left and the top-right.
  // Orientations 0 and 9 are outside 1–8 and must leave the picture as stored, just like 1.
  const Case cases[] = {{0, TL, TR}, {1, TL, TR}, {2, TR, TL}, {3, BR, BL}, {4, BL, BR},
                        {5, TL, BL}, {6, BL, TL}, {7, BR, TR}, {8, TR, BR}, {9, TL, TR}};
  auto img = fx::image(fx::quadrants(64, 32), 64, 32, 3);
  // A loose match, within 40 per channel, because JPEG compression shifts solid colours slightly.
  auto near = [](std::vector<std::uint8_t> got, const std::vector<std::uint8_t>& want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(got[i]) - int(want[i])) > 40) return false;
    return true;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    Bytes jpeg = fx::jpeg_with_orientation(img, c.orientation);
    auto p = decode_image(jpeg, Orientation::Apply);
    ASSERT_TRUE(p) << p.error().text;
    // Orientations 5 to 8 turn the picture a quarter, so width and height swap and 64×32 becomes
    // 32×64.
    bool quarter = c.orientation >= 5 && c.orientation <= 8;
    EXPECT_EQ(p->width(), quarter ? 32u : 64u);
    EXPECT_EQ(p->height(), quarter ? 64u : 32u);
    // Samples 2 pixels in from each top corner, away from the borders between quadrants.
    EXPECT_TRUE(near(fx::rgba_at(*p, 2, 2), colour[c.top_left]));
    EXPECT_TRUE(near(fx::rgba_at(*p, p->width() - 3, 2), colour[c.top_right]));

    // Orientation::Ignore must return the pixels as stored, whatever the tag says.
    auto raw = decode_image(jpeg, Orientation::Ignore);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->width(), 64u);
    EXPECT_TRUE(near(fx::rgba_at(*raw, 2, 2), colour[TL]));
  }
}

// The extension picks the decoder. An upper-case ".PNG" still opens, a ".jpg" holding PNG bytes is
// refused with a damage text, and an unknown extension is refused as undetermined.
TEST(media_decode, OpensStoredFilesByTheirExtension) {
  auto rgb = fx::image(fx::gradient(20, 10, 3), 20, 10, 3);
  Bytes png = fx::save(rgb, ".png");
  auto write = [](const std::string& name, const Bytes& b) {
    std::string path = fx::temp_path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
  };
  auto ok = open_image_file(write("a.PNG", png));
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->size(), (Size{20, 10}));

  auto rgba = open_image_rgba(write("b.png", png));
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->channels, 4u);
  EXPECT_EQ(rgba->data.size(), 20u * 10 * 4);

  auto wrong = open_image_file(write("c.jpg", png));  // PNG bytes opened as JPEG
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(damaged_text(wrong.error().text)) << wrong.error().text;

  auto unknown = open_image_file(write("d.xyz", png));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text, "The image format could not be determined");

  auto missing = open_image_file(fx::temp_path("missing.png"));
  ASSERT_FALSE(missing);
  // A missing file reports the operating system's own text and error code.
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

// decode_rgba is told the format instead of sniffing it. The pixels must match gradient byte for
// byte, alpha included.
TEST(media_decode, ClipboardTiffBecomesRgba) {
  auto rgba_img = fx::image(fx::gradient(16, 8, 4), 16, 8, 4);
  Bytes tiff = fx::save(rgba_img, ".tif");
  auto px = decode_rgba(tiff, ImageFormat::Tiff);
  ASSERT_TRUE(px) << px.error().text;
  EXPECT_EQ(px->width, 16u);
  EXPECT_EQ(px->height, 8u);
  EXPECT_EQ(px->data, fx::gradient(16, 8, 4));

  // PNG bytes declared as TIFF must be refused, not decoded as the PNG they are.
  auto not_tiff = decode_rgba(fx::save(rgba_img, ".png"), ImageFormat::Tiff);
  ASSERT_FALSE(not_tiff);
  EXPECT_TRUE(damaged_text(not_tiff.error().text));
}

}  // namespace
