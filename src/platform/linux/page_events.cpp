/*
 * Carries events from any thread to the page: emit turns the payload into JSON text at once and
 * posts delivery to the main thread, where deliver passes name and payload as call arguments to
 * window.__zelvoEmit, doing nothing when no view is attached or the view's URI is not the
 * program's own page.
 */
#include "platform/linux/page_events.h"

#include "core/runtime.h"
#include "platform/linux/bridge.h"

namespace zelvo::platform {
namespace {

// GVariant strings must be valid UTF-8.
GVariant* utf8_variant(const std::string& text) {
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return g_variant_new_string(text.c_str());
  // Invalid bytes are replaced here rather than rejecting the whole text.
  char* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
  GVariant* v = g_variant_new_string(valid);
  g_free(valid);
  return v;
}

}  // namespace

void PageEvents::emit(const std::string& event, const Json& payload) {
  // Invalid UTF-8 is replaced instead of throwing, and the text is captured by value so the posted
  // task owns it.
  std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  Runtime::post_main([this, event, text = std::move(text)] { deliver(event, text); });
}

void PageEvents::deliver(const std::string& event, const std::string& payload_json) {
  if (!m_view || !is_own_page(webkit_web_view_get_uri(m_view))) return;
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "name", utf8_variant(event));
  g_variant_builder_add(&args, "{sv}", "payload", utf8_variant(payload_json));
  // The arguments travel as values, so no script text is built from event data.
  webkit_web_view_call_async_javascript_function(
      m_view, "if (window.__zelvoEmit) window.__zelvoEmit(name, payload);", -1, g_variant_builder_end(&args),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace zelvo::platform
