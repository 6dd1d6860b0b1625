#pragma once
// The drag pasteboard: what the current or last drag into the window offered.
// Read on the main thread only; commands reach it through read_drag_pasteboard
// (drag/read_drag_pasteboard.h), which waits on a worker thread for the answer.
#include <functional>

#include "platform/drag_contents.h"

namespace zelvo::platform {

class DragPasteboard {
 public:
  using Reply = std::function<void(DragContents)>;
  virtual ~DragPasteboard() = default;

  // Main thread only. Calls reply once, on the main thread, with a snapshot of
  // what the current or last drag offered, as soon as the data that drag
  // announced has arrived (or a short wait has passed). Dropping reply without
  // calling it means no answer.
  virtual void read(Reply reply) = 0;
};

}  // namespace zelvo::platform
