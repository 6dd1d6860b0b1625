#pragma once
// HEIC, HEIF and AVIF files become JPEG before import or preview.
#include <filesystem>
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

// JPEG at quality 92, upright, written without an orientation tag (so it is not
// turned a second time on import). Any failure: "can't convert ." + ext.
Result<Bytes> convert_heif_to_jpeg(const std::filesystem::path& source, std::string_view ext, ConvertSize size);

}  // namespace zelvo::media
