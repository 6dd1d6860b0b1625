#pragma once
// The picture work of one import: decode with orientation, thumbnail, palette.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/picture.h"

namespace zelvo::media {

struct ImportMedia {
  std::uint32_t width = 0;   // after orientation
  std::uint32_t height = 0;  // after orientation
  Bytes thumb_bytes;         // the encoded thumbnail
  std::string thumb_ext;     // "jpg" or "png"
  Size thumb_size;
  std::vector<std::string> palette;  // image_palette of the thumbnail
};

// Fails with a codec text ("format"/"decode"), or "empty image" for a 0-pixel side.
// A large JPEG is shrunk while it loads, never decoded at full size.
Result<ImportMedia> prepare_import(std::span<const std::uint8_t> bytes);

// Step by step, for callers that already hold a picture: PNG (fast, adaptive) when
// the picture has alpha and some alpha ≤ 249, else JPEG quality 86 of its RGB.
struct EncodedThumbnail {
  Bytes bytes;
  std::string ext;  // "jpg" or "png"
};
Result<EncodedThumbnail> encode_thumbnail(const Picture& thumbnail);

}  // namespace zelvo::media
