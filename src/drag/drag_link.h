#pragma once
// Which web link a drag stands for: the picture in its HTML (a browser drag),
// else its link, else its text, when that is a web link.
#include <optional>
#include <string>

#include "platform/drag_contents.h"

namespace zelvo {

std::optional<std::string> drag_link(const DragContents& contents);

}  // namespace zelvo
