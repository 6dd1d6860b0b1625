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

// A touchpad pinch never magnifies the page: WebKit would scale the whole
// interface. It reaches the page instead as the gesture events a pinch gives
// elsewhere (gesturestart, gesturechange, gestureend with scale, clientX and
// clientY), for the viewer and the whiteboard to zoom their own content.
gboolean on_event(GtkWidget* widget, GdkEvent* event, gpointer) {
  if (event->type != GDK_TOUCHPAD_PINCH) return FALSE;
  const GdkEventTouchpadPinch& pinch = event->touchpad_pinch;
  const char* type = "gesturechange";
  if (pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) type = "gesturestart";
  else if (pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_END || pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_CANCEL) type = "gestureend";
  // g_ascii_formatd writes a decimal point whatever the user's locale is.
  char scale[32], x[32], y[32];
  g_ascii_formatd(scale, sizeof scale, "%.5f", pinch.scale);
  g_ascii_formatd(x, sizeof x, "%.2f", pinch.x);
  g_ascii_formatd(y, sizeof y, "%.2f", pinch.y);
  char script[320];
  g_snprintf(script, sizeof script,
             "(function(){var e=new Event('%s',{cancelable:true});e.scale=%s;e.clientX=%s;e.clientY=%s;"
             "document.dispatchEvent(e);})()",
             type, scale, x, y);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

}  // namespace

WebKitWebContext* make_web_context(const std::string& identifier, bool automation) {
  char* data_dir = g_build_filename(g_get_user_data_dir(), (identifier + ".webview").c_str(), nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), (identifier + ".webview").c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  // A listing of a large library leaves tens of megabytes of garbage in the
  // page's heap, and with plenty of RAM the collector may not run for minutes.
  // Above about 340 MB of its own memory the web process drops its caches, and
  // above about 360 MB it also collects garbage, checked every 10 s. A library
  // of 10,000 saves stays far below; 100,000 saves settle at about 310 MB.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 1024);  // MB
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.35);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 10);  // seconds
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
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
  g_signal_connect(view, "event", G_CALLBACK(on_event), nullptr);
  webkit_web_view_set_zoom_level(view, 1.0);
  return view;
}

}  // namespace zelvo::platform
