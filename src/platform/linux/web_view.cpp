#include "platform/linux/web_view.h"

#include <string_view>

#include "platform/linux/bridge.h"

extern "C" const char zelvo_bridge_script[];  // bridge_script.js, made into a string at build time

namespace zelvo::platform {
namespace {

std::string bridge_script(const std::string& version) {
  std::string script = zelvo_bridge_script;
  const std::string_view mark = "'@ZELVO_VERSION@'";
  if (auto at = script.find(mark); at != std::string::npos) script.replace(at, mark.size(), "'" + version + "'");
  return script;
}

bool allowed_navigation(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  return is_own_page(uri) || u == "about:blank" || u == "about:srcdoc";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      if (allowed_navigation(webkit_uri_request_get_uri(request))) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Nothing the page receives is ever saved as a download.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page draws its own menus; WebKit's menu appears only in text fields.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  return !webkit_hit_test_result_context_is_editable(hit);
}

}  // namespace

WebKitWebContext* make_web_context(const std::string& identifier, bool automation) {
  char* data_dir = g_build_filename(g_get_user_data_dir(), (identifier + ".webview").c_str(), nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), (identifier + ".webview").c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (automation) webkit_web_context_set_automation_allowed(context, TRUE);
  return context;
}

WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                             const WebViewOptions& options) {
  WebKitUserScript* script = webkit_user_script_new(
      bridge_script(options.version).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(manager, "__zelvo_window");

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE, "enable-write-console-messages-to-stdout",
      options.automation ? TRUE : FALSE, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            manager, "settings", settings, "is-controlled-by-automation",
                                            options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  GdkRGBA background{options.background.r / 255.0, options.background.g / 255.0, options.background.b / 255.0,
                     options.background.a / 255.0};
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  return view;
}

}  // namespace zelvo::platform
