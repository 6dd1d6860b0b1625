#pragma once
// Drags from other applications into the window. Their drag-and-drop is
// taken away from the web view (drags that start in the page stay WebKit's)
// and turned into the four page events, and what the drag offers is kept as
// the drag pasteboard's snapshot, also after the drop. A drop never reaches
// the web view, so it never navigates the page.
#include <gtk/gtk.h>

#include <memory>

#include "core/events.h"
#include "platform/drag_pasteboard.h"

namespace zelvo::platform {

class WindowDrag : public DragPasteboard {
 public:
  ~WindowDrag() override = default;
};

// `view` must outlive the answer; events are emitted on the main thread.
std::unique_ptr<WindowDrag> attach_window_drag(GtkWidget* view, EventSink& events);

}  // namespace zelvo::platform
