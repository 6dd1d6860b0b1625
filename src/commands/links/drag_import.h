#pragma once
// What a drag from a browser or another application carries (drag_source) and
// the import of its picture bytes (import_drag_image).
#include <cstdint>
#include <optional>
#include <string>

#include "commands/imports/import_result.h"
#include "core/json.h"
#include "core/result.h"
#include "platform/drag_contents.h"
#include "store/app_state.h"

namespace zelvo {

inline constexpr const char* DRAG_HAS_NO_IMAGE_TEXT = "the dragged item has no image";
inline constexpr const char* DROPPED_IMAGE_TITLE = "Dropped image";

struct DragSource {
  std::optional<std::string> url;      // a web link to the dragged picture
  bool data = false;                   // the drag carries picture bytes
  std::optional<std::string> preview;  // a JPEG data: URL of those bytes, only without a url
};

DragSource describe_drag(const DragContents& contents);

// {"url", "data", "preview"}, in that order.
Json serialize_drag_source(const DragSource& source);

// Saves dragged picture bytes titled "Dropped image" into the library of
// `generation` (library_generation). Runs on a blocking-pool thread.
ImportResult import_drag_image_task(AppState& state, const DragImage& image,
                                    std::optional<std::int64_t> collection_id,
                                    std::optional<std::uint64_t> generation);

}  // namespace zelvo
