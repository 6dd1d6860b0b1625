/*
 * Recognises image formats from their leading bytes and maps each format to an extension, MIME
 * type and display name through one table. sniff_format tests signatures in a fixed order against
 * at most the first 16 bytes and returns the first match. is_decodable marks the formats the
 * decoding paths accept, and format_from_extension maps an extension back to a format.
 */
#include "media/sniff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace zelvo::media {
namespace {

struct FormatInfo {
  ImageFormat format;
  std::string_view ext;
  std::string_view mime;
  std::string_view name;
};

// info indexes this table by the enum's numeric value, so each entry must sit at its format's
// position in ImageFormat.
constexpr std::array<FormatInfo, 15> FORMATS = {{
    {ImageFormat::Png, "png", "image/png", "PNG"},
    {ImageFormat::Jpeg, "jpg", "image/jpeg", "JPEG"},
    {ImageFormat::Gif, "gif", "image/gif", "GIF"},
    {ImageFormat::WebP, "webp", "image/webp", "WebP"},
    {ImageFormat::Tiff, "tiff", "image/tiff", "TIFF"},
    {ImageFormat::Dds, "dds", "image/vnd-ms.dds", "DDS"},
    {ImageFormat::Bmp, "bmp", "image/bmp", "BMP"},
    {ImageFormat::Ico, "ico", "image/x-icon", "ICO"},
    {ImageFormat::Hdr, "hdr", "image/vnd.radiance", "Radiance HDR"},
    {ImageFormat::Avif, "avif", "image/avif", "AVIF"},
    {ImageFormat::OpenExr, "exr", "image/x-exr", "OpenEXR"},
    {ImageFormat::Qoi, "qoi", "image/x-qoi", "QOI"},
    {ImageFormat::Pnm, "pbm", "image/x-portable-anymap", "PNM"},
    {ImageFormat::Farbfeld, "ff", "application/octet-stream", "farbfeld"},
    {ImageFormat::Heif, "heic", "image/heic", "HEIC"},
}};

// The major brand of an ISO media file's "ftyp" box: still pictures of HEVC
// (or, for "mif1" and "msf1", of any codec libheif reads) and of AV1.
constexpr std::string_view HEIF_BRANDS[] = {"heic", "heix", "heim", "heis", "hevc",
                                            "hevx", "hevm", "hevs", "mif1", "msf1"};
constexpr std::string_view AVIF_BRANDS[] = {"avif", "avis"};

const FormatInfo& info(ImageFormat f) { return FORMATS[std::size_t(f)]; }

// False when the bytes end before the signature does, so short inputs are never read past their
// end.
bool starts(std::span<const std::uint8_t> b, std::string_view sig, std::size_t at = 0) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

}  // namespace

std::optional<ImageFormat> sniff_format(std::span<const std::uint8_t> bytes) {
  auto b = bytes.first(std::min<std::size_t>(bytes.size(), 16));
  using namespace std::string_view_literals;
  if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (starts(b, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  if (starts(b, "GIF89a"sv) || starts(b, "GIF87a"sv)) return ImageFormat::Gif;
  if (starts(b, "RIFF"sv) && starts(b, "WEBP"sv, 8)) return ImageFormat::WebP;
  if (starts(b, "MM\x00\x2a"sv) || starts(b, "II\x2a\x00"sv)) return ImageFormat::Tiff;
  if (starts(b, "DDS "sv)) return ImageFormat::Dds;
  if (starts(b, "BM"sv)) return ImageFormat::Bmp;
  if (starts(b, "\x00\x00\x01\x00"sv)) return ImageFormat::Ico;
  if (starts(b, "#?RADIANCE"sv)) return ImageFormat::Hdr;
  // An ISO media file: the first two size bytes are zero, then ftyp, then the major brand at byte
  // 8; AVIF brands are tried first, and an unlisted brand falls through to the later checks.
  if (starts(b, "\x00\x00"sv) && starts(b, "ftyp"sv, 4)) {
    for (std::string_view brand : AVIF_BRANDS)
      if (starts(b, brand, 8)) return ImageFormat::Avif;
    for (std::string_view brand : HEIF_BRANDS)
      if (starts(b, brand, 8)) return ImageFormat::Heif;
  }
  if (starts(b, "\x76\x2f\x31\x01"sv)) return ImageFormat::OpenExr;
  if (starts(b, "qoif"sv)) return ImageFormat::Qoi;
  // 'P' followed by a digit from 1 to 7.
  if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return ImageFormat::Pnm;
  if (starts(b, "farbfeld"sv)) return ImageFormat::Farbfeld;
  return std::nullopt;
}

// Six formats are decodable; the rest are recognised yet refused by prepare_import and
// preview_data_url.
bool is_decodable(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Gif:
    case ImageFormat::WebP:
    case ImageFormat::Tiff:
    case ImageFormat::Bmp:
      return true;
    default:
      return false;
  }
}

std::string_view format_extension(ImageFormat f) { return info(f).ext; }
std::string_view format_mime_type(ImageFormat f) { return info(f).mime; }
std::string_view format_name(ImageFormat f) { return info(f).name; }

std::optional<ImageFormat> format_from_extension(std::string_view ext) {
  std::string e(ext);
  // ASCII-only lower-casing, so JPG and JPEG both map to Jpeg.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (e == "jpeg" || e == "jpe") return ImageFormat::Jpeg;
  if (e == "tif") return ImageFormat::Tiff;
  if (e == "pgm" || e == "ppm" || e == "pnm" || e == "pam") return ImageFormat::Pnm;
  // HEIC is never stored: an import converts it.
  for (const auto& fi : FORMATS)
    if (fi.ext == e && fi.format != ImageFormat::Heif) return fi.format;
  // Unknown extensions, and heic, give nullopt.
  return std::nullopt;
}

}  // namespace zelvo::media
