#pragma once
// Decoding pictures. Every failure text contains "format" or "decode"; bytes that
// match no signature fail with exactly UNDETERMINED_FORMAT_TEXT. Only the six
// decodable formats are ever handed to a decoder.
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.h"
#include "media/picture.h"
#include "media/sniff.h"

namespace zelvo::media {

// Decoded pixel data larger than this fails before any pixel is decoded.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 512ull * 1024 * 1024;

// A picture file larger than this is refused from its size before any byte is
// read: no picture that the decoded-size limit lets through comes near it.
inline constexpr std::uint64_t MAX_PICTURE_FILE_BYTES = 1ull << 30;
inline constexpr const char* PICTURE_FILE_TOO_LARGE_TEXT = "the file is larger than 1 GiB";

enum class Orientation {
  Apply,   // turn and mirror as the file's EXIF orientation says (unreadable: none)
  Ignore,  // the coded pixels as they are
};

// Recognises the format from the leading bytes and decodes the whole picture
// (first frame of a GIF, first page of a TIFF). A truncated file fails.
Result<Picture> decode_image(std::span<const std::uint8_t> bytes, Orientation orientation);

// Decodes with the given format's decoder, whatever the bytes say; no orientation.
Result<Picture> decode_image_as(std::span<const std::uint8_t> bytes, ImageFormat format);

// Reads a file and decodes it with the format its extension names; no orientation.
// A read failure gives the system's text ("No such file or directory (os error 2)");
// a file over MAX_PICTURE_FILE_BYTES fails with PICTURE_FILE_TOO_LARGE_TEXT.
Result<Picture> open_image_file(const std::filesystem::path& path);

// A file as the program shows it, as 8-bit RGBA pixels (copying a save's
// original to the clipboard): the format recognised from the bytes, whatever
// the name says, and the EXIF orientation applied.
Result<PixelBuffer> open_image_rgba(const std::filesystem::path& path);

// Bytes of a known format (clipboard TIFF data, ...) as 8-bit RGBA pixels. The
// decoded-size limit counts the RGBA pixels: a picture that would pass it
// once made RGBA fails before any pixel is decoded.
Result<PixelBuffer> decode_rgba(std::span<const std::uint8_t> bytes, ImageFormat format);

}  // namespace zelvo::media
