#pragma once
// The colour palette of a picture: up to eight "#rrggbb" texts, largest share first.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/picture.h"

namespace zelvo::media {

struct Lab {
  float L = 0, a = 0, b = 0;
};

// Lab of each RGBA pixel whose alpha is 128 or more, in pixel order.
std::vector<Lab> lab_pixels(std::span<const std::uint8_t> rgba);

// Never fails; no counted pixel gives an empty palette.
std::vector<std::string> image_palette(const Picture& picture);

}  // namespace zelvo::media
