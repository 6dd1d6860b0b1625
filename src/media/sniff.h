#pragma once
// Recognising a picture format from its leading bytes (never more than 16).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zelvo::media {

enum class ImageFormat { Png, Jpeg, Gif, WebP, Tiff, Dds, Bmp, Ico, Hdr, Avif, OpenExr, Qoi, Pnm, Farbfeld, Heif };

// The signature table, tried in order; no match gives nullopt.
std::optional<ImageFormat> sniff_format(std::span<const std::uint8_t> bytes);

// Only JPEG, PNG, GIF, WebP, TIFF and BMP have a decoder.
bool is_decodable(ImageFormat format);

std::string_view format_extension(ImageFormat format);  // "png", "jpg", "tiff", ...
std::string_view format_mime_type(ImageFormat format);  // "image/png", ...
std::string_view format_name(ImageFormat format);       // "PNG", "JPEG", ... for messages

// The format a stored file is opened as, from its extension (case-insensitive):
// jpg/jpeg, png, gif, webp, tif/tiff, bmp, and the other recognised extensions.
std::optional<ImageFormat> format_from_extension(std::string_view ext);

// The exact text for bytes that match no signature.
inline constexpr std::string_view UNDETERMINED_FORMAT_TEXT = "The image format could not be determined";

}  // namespace zelvo::media
