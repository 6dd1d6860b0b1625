/*
 * Turns bytes or a file into a picture by first settling the format (sniffed from the leading
 * bytes, taken from the file extension, or given by the caller), refusing any format that is not
 * decodable, and then handing the bytes to decode_with, which checks the header against the
 * decoded-size limit before any pixel is decoded. Files are read whole through read_file, which
 * caps their size. The RGBA entry points convert the decoded picture to 8-bit RGBA afterwards.
 */
#include "media/decode.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>

#include "media/codec_internal.h"

namespace zelvo::media {
namespace {

Error os_error(int e) { return Error{std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")"}; }

Result<Bytes> read_file(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return os_error(errno);
  // From here on, the unique_ptr closes the file on every return path, error returns included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(f, &std::fclose);
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0) return os_error(errno);
  if (std::uint64_t(st.st_size) > MAX_PICTURE_FILE_BYTES) return Error{PICTURE_FILE_TOO_LARGE_TEXT};
  Bytes bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > MAX_PICTURE_FILE_BYTES) return Error{PICTURE_FILE_TOO_LARGE_TEXT};  // grew while read
    // A short read means either end of file or a failure, and ferror tells them apart; errno may
    // be left at zero, so EIO stands in for it then.
    if (n < sizeof chunk) {
      if (std::ferror(f)) return os_error(errno ? errno : EIO);
      break;
    }
  }
  return bytes;
}

Result<ImageFormat> format_of_path(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // extension() keeps the leading dot, so ".png" becomes "png"; a name without an extension gives
  // an empty string, which format_from_extension then judges.
  if (!ext.empty()) ext.erase(0, 1);
  auto format = format_from_extension(ext);
  if (!format) return Error{std::string(UNDETERMINED_FORMAT_TEXT)};
  if (!is_decodable(*format)) return unsupported_error(*format);
  return *format;
}

}  // namespace

Result<Picture> decode_image(std::span<const std::uint8_t> bytes, Orientation orientation) {
  auto format = sniff_format(bytes);
  if (!format) return Error{std::string(UNDETERMINED_FORMAT_TEXT)};
  if (!is_decodable(*format)) return unsupported_error(*format);
  return decode_with(bytes, *format, orientation == Orientation::Apply);
}

Result<Picture> decode_image_as(std::span<const std::uint8_t> bytes, ImageFormat format) {
  if (!is_decodable(format)) return unsupported_error(format);
  return decode_with(bytes, format, false);
}

Result<Picture> open_image_file(const std::filesystem::path& path) {
  auto format = format_of_path(path);
  if (!format) return format.take_error();
  auto bytes = read_file(path);
  if (!bytes) return bytes.take_error();
  return decode_with(*bytes, *format, false);
}

Result<PixelBuffer> open_image_rgba(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return bytes.take_error();
  // The format comes from the bytes rather than the name, and orientation is applied, so the
  // pixels match what the program shows.
  auto picture = decode_image(*bytes, Orientation::Apply);
  if (!picture) return picture.take_error();
  return picture->to_rgba8();
}

Result<PixelBuffer> decode_rgba(std::span<const std::uint8_t> bytes, ImageFormat format) {
  auto header = read_header(bytes, format);
  if (!header) return header.take_error();
  // read_header counts bands times band size, so a one-band 8-bit grey picture of 16384 × 16384 is
  // 256 MiB and passes there; as RGBA it is 1 GiB and must fail here, before decoding.
  if (std::uint64_t(header->width) * header->height * 4 > MAX_DECODED_BYTES)
    return decoded_size_error(header->width, header->height);
  auto picture = decode_image_as(bytes, format);
  if (!picture) return picture.take_error();
  return picture->to_rgba8();
}

}  // namespace zelvo::media
