// The web-view shell on GTK 3 and WebKitGTK: a GtkApplication whose one window
// shows the embedded page and routes its calls into the command table.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>

#include "core/runtime.h"
#include "platform/app_icon.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/linux/bridge.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/handler_scheme.h"
#include "platform/linux/main_window.h"
#include "platform/linux/page_events.h"
#include "platform/linux/page_scheme.h"
#include "platform/linux/web_painting.h"
#include "platform/linux/web_view.h"
#include "platform/linux/window_drag.h"
#include "platform/opener.h"
#include "platform/shell.h"

namespace zelvo::platform {
namespace {

class GtkShell : public Shell {
 public:
  GtkShell(ShellOptions options, bool file_dialogs, ServiceInstaller installer, ShellConfig config,
           std::vector<std::pair<std::string, SchemeHandler>> schemes, SetupHook setup, InvokeHandler invoke)
      : m_options(options),
        m_file_dialogs(file_dialogs),
        m_installer(std::move(installer)),
        m_config(std::move(config)),
        m_schemes(std::move(schemes)),
        m_setup(std::move(setup)),
        m_bridge(std::move(invoke), m_services),
        m_page_scheme(m_config.page_files, m_bridge, m_runtime) {
    m_services.state = &m_state;
    m_services.runtime = &m_runtime;
    m_services.events = &m_events;
  }

  int run() override {
    GApplicationFlags flags = m_options.unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
    m_app.reset(gtk_application_new(m_config.identity.identifier.c_str(), flags));
    g_signal_connect(m_app.get(), "activate", G_CALLBACK(on_activate), this);
    g_set_prgname(m_config.identity.product_name.c_str());
    g_set_application_name(m_config.identity.product_name.c_str());
    // No command-line options: GApplication sees none of the arguments.
    int status = g_application_run(G_APPLICATION(m_app.get()), 0, nullptr);
    // Background work may still run once the window has gone; it ends before
    // the process does, which would otherwise take what it uses from under it.
    m_runtime.finish();
    return status;
  }

 private:
  static void on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    // A second launch. While a close waits it brings the window back; once
    // the window is going, the process ends soon and the launch does nothing.
    if (self->m_window) {
      self->m_window->present();
      return;
    }
    self->open_main_window();
    self->install_services();
    self->run_setup();
  }

  void open_main_window() {
    const WindowConfig& config = m_config.window;
    m_web_context.reset(make_web_context(m_config.identity.identifier, m_options.automation));
    m_page_scheme.register_on(m_web_context.get());
    for (auto& [scheme, handler] : m_schemes) {
      m_handler_schemes.emplace_back(scheme, handler, m_state, m_runtime);
      m_handler_schemes.back().register_on(m_web_context.get());
    }
    if (m_options.automation)
      g_signal_connect(m_web_context.get(), "automation-started", G_CALLBACK(on_automation_started), this);

    m_content.reset(webkit_user_content_manager_new());
    WebViewOptions view_options{m_options.automation, m_config.identity.version, config.background};
    m_view = make_web_view(m_web_context.get(), m_content.get(), view_options);
    m_bridge.attach(m_content.get(), m_view);
    m_events.attach(m_view);
    m_window = std::make_unique<MainWindow>(m_app.get(), config, m_config.icon, m_view, m_content.get(), m_bridge);
    webkit_web_view_load_uri(m_view, (std::string(PAGE_URI) + (config.page == "index.html" ? "" : config.page)).c_str());
    gtk_widget_show(GTK_WIDGET(m_window->window()));
  }

  // The platform services live on the main thread; they are made once GTK runs.
  void install_services() {
    if (m_file_dialogs) {
      m_dialogs = make_dialogs();
      m_services.dialogs = m_dialogs.get();
    }
    m_clipboard = make_clipboard();
    m_services.clipboard = m_clipboard.get();
    m_opener = make_opener();
    m_services.opener = m_opener.get();
    m_app_icon = make_app_icon();
    m_services.app_icon = m_app_icon.get();
    m_window_drag = attach_window_drag(GTK_WIDGET(m_view), m_events);
    m_services.drag = m_window_drag.get();
    if (m_installer) m_installer(m_services);
  }

  // Runs before the loop handles any page call: calls and picture requests are
  // dispatched by this same main loop, after this returns.
  void run_setup() {
    if (!m_setup) return;
    auto state = m_setup();
    if (!state) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                   state.error().text.c_str());
      std::exit(1);
    }
    m_state.set(std::move(state).value());
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->m_config.identity.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(self->m_config.identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, guint64(major), guint64(minor), guint64(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }

  // The session drives the real window: it gets the main view itself.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkShell*>(data)->m_view;
  }

  ShellOptions m_options;
  bool m_file_dialogs;
  ServiceInstaller m_installer;
  ShellConfig m_config;
  std::vector<std::pair<std::string, SchemeHandler>> m_schemes;
  SetupHook m_setup;
  StateSlot m_state;
  Runtime m_runtime;
  PageEvents m_events;
  Services m_services;
  Bridge m_bridge;
  PageScheme m_page_scheme;
  std::list<HandlerScheme> m_handler_schemes;
  std::unique_ptr<Dialogs> m_dialogs;
  std::unique_ptr<Clipboard> m_clipboard;
  std::unique_ptr<Opener> m_opener;
  std::unique_ptr<WindowDrag> m_window_drag;
  std::unique_ptr<AppIcon> m_app_icon;
  GObjectPtr<GtkApplication> m_app;
  GObjectPtr<WebKitWebContext> m_web_context;
  GObjectPtr<WebKitUserContentManager> m_content;
  WebKitWebView* m_view = nullptr;  // owned by the window
  std::unique_ptr<MainWindow> m_window;
};

}  // namespace

ShellBuilder::ShellBuilder(ShellOptions options) : m_options(options) { choose_web_painting(); }

Result<std::unique_ptr<Shell>> ShellBuilder::build(ShellConfig config) {
  if (!m_invoke) return err("no command handler is registered");
  return std::unique_ptr<Shell>(
      new GtkShell(m_options, m_file_dialogs, std::move(m_installer), std::move(config), std::move(m_schemes), std::move(m_setup), std::move(m_invoke)));
}

}  // namespace zelvo::platform
