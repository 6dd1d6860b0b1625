#pragma once
// The web view of the main window and its WebKit context: persistent website
// data beside (never inside) the application data folder, our injected page
// interface, and the rules that keep the page on its own origin.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/shell_config.h"

namespace zelvo::platform {

struct WebViewOptions {
  bool automation = false;
  std::string version;  // the version the page interface reports
  Rgba background{0, 0, 0, 255};
};

// A web context whose data lives in $XDG_DATA_HOME/<identifier>.webview. The
// application data folder itself must not exist before the setup step, which
// adopts a legacy folder only when it is missing.
WebKitWebContext* make_web_context(const std::string& identifier, bool automation);

// A view on the context with the page interface injected at document start in
// the top frame and the navigation, new-window and context-menu rules applied.
WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                             const WebViewOptions& options);

}  // namespace zelvo::platform
