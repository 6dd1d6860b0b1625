#pragma once
// Sizes and the area-averaging resize to an exact size (shrinks and enlarges).
#include "core/result.h"
#include "media/picture.h"

namespace zelvo::media {

// r = min(box_w / w, box_h / h); max(1, round(w·r)) × max(1, round(h·r)), halves away
// from zero. Enlarges small pictures too.
Size fit_within(Size size, double box_width, double box_height);

// The import thumbnail's size: the size itself when width ≤ 720, else fit_within 720 × 5760.
Size thumbnail_size(Size picture);

// Every output pixel is the area-weighted mean of the input pixels it covers; with
// alpha, colour is weighed by alpha as well.
Result<Picture> resize_exact(const Picture& picture, Size size);

}  // namespace zelvo::media
