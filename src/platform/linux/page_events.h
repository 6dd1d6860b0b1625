#pragma once
// Events to the page: emitted from any thread, delivered on the main thread in
// the order emitted, to the listeners the page registered with listen().
#include <webkit2/webkit2.h>

#include "core/events.h"

namespace zelvo::platform {

class PageEvents : public EventSink {
 public:
  void attach(WebKitWebView* view) { m_view = view; }
  void emit(const std::string& event, const Json& payload) override;

 private:
  void deliver(const std::string& event, const std::string& payload_json);
  WebKitWebView* m_view = nullptr;  // lives as long as the process
};

}  // namespace zelvo::platform
