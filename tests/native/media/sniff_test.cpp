/*
 * Tests sniff_format, which names an image format from a file's leading bytes, and the functions
 * mapping a format to its extension, MIME type, name and decoder support, or back from an
 * extension. Signatures are given as byte strings. The ftyp brand after the box length tells HEIF
 * from AVIF. Near misses, other document types and signatures past the sixteenth byte give no
 * format. Only six formats report a decoder.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/sniff.h"

using namespace zelvo::media;

namespace {

std::optional<ImageFormat> sniff(const std::string& s) {
  // The string's bytes are viewed as uint8 without copying. The s suffix on the case literals
  // keeps the embedded zero bytes.
  return sniff_format({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// A format has one extension and MIME type whichever of its signatures matched: a P6 header
// reports pbm, and five different brands all report heic.
TEST(media_sniff, RecognisesEachSignatureInTableOrder) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    ImageFormat format;
    std::string_view ext, mime;
  };
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, ImageFormat::Png, "png", "image/png"},
      {"\xff\xd8\xff\xe0"s, ImageFormat::Jpeg, "jpg", "image/jpeg"},
      {"GIF89a"s, ImageFormat::Gif, "gif", "image/gif"},
      {"GIF87a"s, ImageFormat::Gif, "gif", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, ImageFormat::WebP, "webp", "image/webp"},
      {"MM\0\x2a"s, ImageFormat::Tiff, "tiff", "image/tiff"},
      {"II\x2a\0"s, ImageFormat::Tiff, "tiff", "image/tiff"},
      {"DDS |"s, ImageFormat::Dds, "dds", "image/vnd-ms.dds"},
      {"BM6\0"s, ImageFormat::Bmp, "bmp", "image/bmp"},
      {"\0\0\1\0\1\0"s, ImageFormat::Ico, "ico", "image/x-icon"},
      {"#?RADIANCE\n"s, ImageFormat::Hdr, "hdr", "image/vnd.radiance"},
      {"\0\0\0\x1c" "ftypavif"s, ImageFormat::Avif, "avif", "image/avif"},
      {"\x76\x2f\x31\x01"s, ImageFormat::OpenExr, "exr", "image/x-exr"},
      {"qoif"s, ImageFormat::Qoi, "qoi", "image/x-qoi"},
      {"P6\n"s, ImageFormat::Pnm, "pbm", "image/x-portable-anymap"},
      {"farbfeld"s, ImageFormat::Farbfeld, "ff", "application/octet-stream"},
      // HEIF files as cameras, phones and encoders write them; AVIF sequences.
      {"\0\0\0\x18" "ftypheic"s, ImageFormat::Heif, "heic", "image/heic"},
      {"\0\0\0\x18" "ftypheix"s, ImageFormat::Heif, "heic", "image/heic"},
      {"\0\0\0\x1c" "ftyphevc"s, ImageFormat::Heif, "heic", "image/heic"},
      {"\0\0\0\x1c" "ftypmif1"s, ImageFormat::Heif, "heic", "image/heic"},
      {"\0\0\0\x1c" "ftypmsf1"s, ImageFormat::Heif, "heic", "image/heic"},
      {"\0\0\0\x1c" "ftypavis"s, ImageFormat::Avif, "avif", "image/avif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    auto f = sniff(c.bytes);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(*f, c.format);
    EXPECT_EQ(format_extension(*f), c.ext);
    EXPECT_EQ(format_mime_type(*f), c.mime);
  }
}

TEST(media_sniff, RejectsNearMissesAndOtherDocuments) {
  using namespace std::string_literals;
  // Cut-short signatures, a wrong GIF version, RIFF without WEBP, P followed by 8 or 0, video
  // brands in an ftyp box, and SVG, PDF or plain text all give nothing.
  for (const std::string& s : {""s, "\x89PNG"s, "\xff\xd8"s, "GIF88a"s, "RIFF\0\0\0\0WAVE"s, "P8"s, "P0"s,
                               "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"s, "%PDF-1.7\n"s,
                               "\0\0\0\x18" "ftypmp42"s, "\0\0\0\x18" "ftypqt  "s, "hello world"s}) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(sniff(s).has_value());
  }
}

TEST(media_sniff, LooksAtNoMoreThanSixteenBytes) {
  // The AVIF brand sits at bytes 4..11; a signature beyond byte 16 is never seen.
  std::string padded(16, 'x');
  padded += "\x89PNG\r\n\x1a\n";
  EXPECT_FALSE(sniff(padded).has_value());
}

TEST(media_sniff, OnlySixFormatsHaveADecoder) {
  // Casts every integer from 0 up to Heif, so each enumerator in that range is checked.
  for (int i = 0; i <= int(ImageFormat::Heif); ++i) {
    auto f = ImageFormat(i);
    bool expected = f == ImageFormat::Png || f == ImageFormat::Jpeg || f == ImageFormat::Gif ||
                    f == ImageFormat::WebP || f == ImageFormat::Tiff || f == ImageFormat::Bmp;
    EXPECT_EQ(is_decodable(f), expected) << format_name(f);
  }
}

TEST(media_sniff, FormatFromExtensionIgnoresCase) {
  // Case is ignored and jpg/jpeg and tif/tiff are both accepted; heic and the empty string map to
  // no format.
  EXPECT_EQ(format_from_extension("JPG"), ImageFormat::Jpeg);
  EXPECT_EQ(format_from_extension("jpeg"), ImageFormat::Jpeg);
  EXPECT_EQ(format_from_extension("Tif"), ImageFormat::Tiff);
  EXPECT_EQ(format_from_extension("tiff"), ImageFormat::Tiff);
  EXPECT_EQ(format_from_extension("webp"), ImageFormat::WebP);
  EXPECT_EQ(format_from_extension("bmp"), ImageFormat::Bmp);
  EXPECT_FALSE(format_from_extension("heic").has_value());
  EXPECT_FALSE(format_from_extension("").has_value());
}

}  // namespace
