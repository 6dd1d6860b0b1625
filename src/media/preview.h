#pragma once
// Small JPEG previews of dragged files, as data URLs.
#include <optional>
#include <span>
#include <string>

#include "media/picture.h"

namespace zelvo::media {

// "data:image/jpeg;base64," + a JPEG (quality 80) of the picture fitted to 240 × 240
// (enlarged when smaller), coded pixels without orientation. Any failure: nullopt.
std::optional<std::string> preview_data_url(std::span<const std::uint8_t> bytes);

}  // namespace zelvo::media
