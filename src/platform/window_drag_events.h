#pragma once
// The window's file-drag events to the page. Each payload is
// {"paths": [file paths, empty for a drag from a browser or another
// application], "position": {"x", "y"}} in page coordinates.
#include <string>
#include <vector>

#include "core/json.h"

namespace zelvo {

inline constexpr const char* DRAG_ENTERED_EVENT = "drag-enter";
inline constexpr const char* DRAG_OVER_EVENT = "drag-over";
inline constexpr const char* DRAG_LEFT_EVENT = "drag-leave";
inline constexpr const char* DRAG_DROPPED_EVENT = "drag-drop";

inline Json window_drag_payload(const std::vector<std::string>& paths, double x, double y) {
  Json payload = Json::object();
  payload["paths"] = paths;
  payload["position"] = Json{{"x", x}, {"y", y}};
  return payload;
}

}  // namespace zelvo
