#pragma once
// What one drag into the window offered, as read from its data: the first
// picture (JPEG, then PNG, then TIFF), the HTML fragment, the dragged link and
// the plain text. Every part may be missing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo {

struct DragImage {
  std::vector<std::uint8_t> bytes;  // never empty
  std::string ext;                  // "jpg", "png" or "tiff"
};

struct DragContents {
  std::optional<DragImage> image;
  std::optional<std::string> html;  // UTF-8
  std::optional<std::string> url;
  std::optional<std::string> text;  // UTF-8
};

}  // namespace zelvo
