/*
 * Serves a custom URI scheme for WebKit, which is registered as secure and CORS-enabled. Each
 * request's handler runs on a thread spawned from the runtime, and its response is finished on the
 * main thread. A reference to the request travels with the work until then.
 */
#include "platform/linux/handler_scheme.h"

#include <cstdio>
#include <memory>

#include "core/runtime.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/page_scheme.h"

namespace zelvo::platform {

void HandlerScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, m_scheme.c_str(), on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, m_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, m_scheme.c_str());
}

void HandlerScheme::on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<HandlerScheme*>(data);
  // The extra reference keeps the request alive after on_request returns. It is held in a
  // shared_ptr because the jobs that carry it are copied.
  std::shared_ptr<WebKitURISchemeRequest> held(ref_object(request).release(), GObjectUnref());
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  // The thread hands its reference on to the main thread: WebKit's request
  // must not be released there.
  self->m_runtime.spawn_thread([self, held = std::move(held), uri = std::move(uri)]() mutable {
    SchemeResponse response;
    try {
      response = self->m_handler(self->m_state, uri);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zelvo: %s request failed: %s\n", self->m_scheme.c_str(), e.what());
      response = SchemeResponse{500, {}, {}, {}};
    }
    // Shared so the copyable main-thread job holds the response without copying its body.
    auto shared = std::make_shared<SchemeResponse>(std::move(response));
    Runtime::post_main([held = std::move(held), shared] {
      // An empty content type is passed as null.
      finish_request_shared(held.get(), shared->status,
                            shared->content_type.empty() ? nullptr : shared->content_type.c_str(), shared->headers,
                            shared->body);
    });
  });
}

}  // namespace zelvo::platform
