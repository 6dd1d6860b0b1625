#pragma once
// HEIC, HEIF and AVIF pictures become JPEG, or PNG when they are see-through,
// before import or preview.
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/picture.h"

namespace zelvo::media {

// ext already lower-cased: heic, heif or avif.
bool is_converted_ext(std::string_view ext);

enum class ConvertSize {
  Full,     // the picture's own size
  Preview,  // longer side at most 480 pixels
};

struct Converted {
  Bytes bytes;
  std::string ext;  // "jpg" or "png"
};

// The file's bytes, upright, without an orientation tag (so it is not turned a
// second time on import): JPEG at quality 92 when every pixel is opaque, PNG
// (alpha kept, at the picture's own depth) when any is not. Any failure:
// "can't convert ." + ext.
Result<Converted> convert_heif(std::span<const std::uint8_t> bytes, std::string_view ext, ConvertSize size);

}  // namespace zelvo::media
