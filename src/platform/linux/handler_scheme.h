#pragma once
// A custom URI scheme answered by one of the program's scheme handlers: each
// request runs on a thread of its own from the runtime and is finished on the
// main thread (WebKit's request objects belong to the main thread).
#include <webkit2/webkit2.h>

#include <string>

#include "core/runtime.h"
#include "platform/shell.h"

namespace zelvo::platform {

class HandlerScheme {
 public:
  HandlerScheme(std::string scheme, SchemeHandler handler, const StateSlot& state, Runtime& runtime)
      : m_scheme(std::move(scheme)), m_handler(std::move(handler)), m_state(state), m_runtime(runtime) {}
  // Registered secure and CORS-enabled: the page reads its pictures into canvases.
  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);

  std::string m_scheme;
  SchemeHandler m_handler;
  const StateSlot& m_state;
  Runtime& m_runtime;
};

}  // namespace zelvo::platform
