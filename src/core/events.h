#pragma once
// Events to the page ("import-progress", "link-progress", the window's
// file-drag events). Emitting is safe from any thread; events keep their order.
#include <string>

#include "core/json.h"

namespace zelvo {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

}  // namespace zelvo
