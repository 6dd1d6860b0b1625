#pragma once
// The drag pasteboard may only be read on the main thread: a command hands the
// read to it and waits on its worker thread for the one answer.
#include "core/result.h"
#include "core/services.h"
#include "platform/drag_contents.h"

namespace zelvo {

// The read ended without an answer.
inline constexpr const char* CLOSED_CHANNEL_TEXT = "receiving on a closed channel";

// Blocks the calling worker thread until the main thread has read the drag
// pasteboard (services.drag). Never call it on the main thread.
Result<DragContents> read_drag_pasteboard(Services& services);

}  // namespace zelvo
