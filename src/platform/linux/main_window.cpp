#include "platform/linux/main_window.h"
#include "platform/linux/window_icon.h"

#include <cstring>
#include <memory>

#include "platform/linux/bridge.h"

namespace zelvo::platform {
namespace {

constexpr int BUTTON_SIZE = 12;
constexpr int BUTTON_GAP = 8;
// The longest a close waits for the page's flush while none of the page's
// calls is running: a page that hangs must not keep the process. Time the page
// spends waiting for its own calls does not count.
constexpr guint FLUSH_WAIT_MS = 2000;
// A page whose web process ends (a crash, the kernel's out-of-memory killer)
// is loaded again: the library lives here and is intact. A page that ends
// again each time it loads must not loop: the fourth end within a minute gives
// up. Three allows a few unrelated ends in a long session, and a page that
// ends as it loads (a few seconds a round) gives up within about ten seconds.
constexpr std::size_t PAGE_RELOADS_MAX = 3;
constexpr gint64 PAGE_RELOADS_SPAN_US = 60 * G_USEC_PER_SEC;
constexpr const char* FLUSH_SCRIPT =
    "if (typeof window.__zelvoBeforeClose === 'function') await window.__zelvoBeforeClose();";

constexpr const char* WINDOW_CSS = R"css(
window.zelvo-main, window.zelvo-main decoration { background-color: %s; }
.zelvo-window-button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0;
  border-radius: 50%%; border: 0.5px solid rgba(0, 0, 0, 0.25);
  background-image: none; box-shadow: none;
}
.zelvo-window-button.close { background-color: #ff5f57; }
.zelvo-window-button.minimize { background-color: #febc2e; }
.zelvo-window-button.zoom { background-color: #28c840; }
.zelvo-window-button:hover { opacity: 0.8; }
.zelvo-page-lost { color: #ececef; }
.zelvo-page-lost .title { font-weight: bold; font-size: 15px; }
.zelvo-page-lost .detail { color: #a0a0a8; font-size: 13px; }
)css";

void install_css(const Rgba& background) {
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", background.r, background.g, background.b);
  char* css = g_strdup_printf(WINDOW_CSS, colour);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  g_free(css);
}

GtkWidget* window_button(const char* style, const char* tooltip, GCallback on_click, gpointer data) {
  GtkWidget* button = gtk_button_new();
  gtk_widget_set_size_request(button, BUTTON_SIZE, BUTTON_SIZE);
  gtk_widget_set_can_focus(button, FALSE);
  gtk_widget_set_tooltip_text(button, tooltip);
  GtkStyleContext* sc = gtk_widget_get_style_context(button);
  gtk_style_context_add_class(sc, "zelvo-window-button");
  gtk_style_context_add_class(sc, style);
  gtk_widget_set_name(button, style);
  g_signal_connect(button, "clicked", on_click, data);
  return button;
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.rgba.empty()) return;
  // The pixels belong to the context, which lives as long as the window.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                               icon.height, icon.width * 4, nullptr, nullptr);
  set_window_icon_sizes(window, pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, const WindowConfig& config, const WindowIcon& icon,
                       WebKitWebView* view, WebKitUserContentManager* manager, Bridge& bridge)
    : m_view(view), m_bridge(bridge) {
  install_css(config.background);
  m_window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_widget_set_name(GTK_WIDGET(m_window), config.label.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(m_window)), "zelvo-main");
  gtk_window_set_title(m_window, config.title.c_str());
  gtk_window_set_role(m_window, config.label.c_str());
  gtk_window_set_default_size(m_window, config.width, config.height);
  set_icon(m_window, icon);
  if (config.title_bar == TitleBarStyle::Overlay) {
    // An empty title bar that is never shown: client-side decorations (resize
    // edges, shadow) stay, and the page reaches the window's top edge. A plain
    // box, not a drawing area: a hidden drawing area there kept the web view's
    // accelerated layers from ever reaching the screen (seen under Xvfb).
    gtk_window_set_titlebar(m_window, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  }

  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_set_size_request(overlay, config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  m_lost_message = make_lost_message(config.title);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_lost_message);
  if (config.title_bar == TitleBarStyle::Overlay) gtk_overlay_add_overlay(GTK_OVERLAY(overlay), make_buttons(config));
  gtk_container_add(GTK_CONTAINER(m_window), overlay);

  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(manager, "script-message-received::__zelvo_window", G_CALLBACK(on_window_message), this);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // Drags from other applications are taken from the view by the shell's
  // window-drag layer; the page script also keeps a stray drop from navigating.
  gtk_widget_show_all(overlay);
}

MainWindow::~MainWindow() {
  if (m_press) gdk_event_free(m_press);
  stop_flush_limit();
}

// The first close hides the window at once and asks the page to flush; the
// window goes once the page has answered (or the time limit passed) and every
// call the page sent has ended, so what they write is stored before the
// process ends. Closes that come meanwhile change nothing.
gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (self->m_close == Close::Going) return FALSE;
  if (self->m_close == Close::Waiting) return TRUE;
  if (!is_own_page(webkit_web_view_get_uri(self->m_view))) return FALSE;
  self->m_close = Close::Waiting;
  const unsigned round = ++self->m_close_round;
  gtk_widget_hide(GTK_WIDGET(self->m_window));
  // The page still runs while hidden: its flush's calls are run and answered.
  webkit_web_view_call_async_javascript_function(self->m_view, FLUSH_SCRIPT, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_page_flushed, new FlushRound{self, round});
  self->start_flush_limit();
  return TRUE;
}

bool MainWindow::present() {
  if (m_close == Close::Going) return false;
  if (m_close == Close::Waiting) {
    // Called off: what the page sent meanwhile still runs, and the page is
    // shown as it was.
    m_close = Close::Open;
    ++m_close_round;
    stop_flush_limit();
    if (m_page_gone) page_lost();
  }
  gtk_window_present(m_window);
  return true;
}

bool MainWindow::closing(unsigned round) const { return m_close == Close::Waiting && round == m_close_round; }

void MainWindow::on_page_flushed(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<FlushRound> flush(static_cast<FlushRound*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);  // a failed flush still lets the window go
  MainWindow* self = flush->window;
  if (!self->closing(flush->round)) return;
  self->stop_flush_limit();
  self->go_when_calls_end();
}

void MainWindow::start_flush_limit() {
  stop_flush_limit();
  m_flush_timer = g_timeout_add(FLUSH_WAIT_MS, on_flush_timeout, this);
}

void MainWindow::stop_flush_limit() {
  if (m_flush_timer) g_source_remove(m_flush_timer);
  m_flush_timer = 0;
}

gboolean MainWindow::on_flush_timeout(gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  self->m_flush_timer = 0;
  if (!self->m_bridge.calls_running()) {
    self->go_when_calls_end();
    return G_SOURCE_REMOVE;
  }
  // The page waits for calls of its own: it gets its time again once they end.
  const unsigned round = self->m_close_round;
  self->m_bridge.when_calls_end([self, round] {
    if (self->closing(round) && !self->m_flush_timer) self->start_flush_limit();
  });
  return G_SOURCE_REMOVE;
}

void MainWindow::go_when_calls_end() {
  const unsigned round = m_close_round;
  m_bridge.when_calls_end([this, round] {
    if (!closing(round)) return;
    m_close = Close::Going;
    stop_flush_limit();
    gtk_window_close(m_window);
  });
}

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (self->m_close == Close::Going) return;
  self->m_page_gone = true;
  // A close that waits goes on without the page: its flush fails and ends the
  // wait. The page comes back only if the close is called off.
  if (self->m_close == Close::Waiting) return;
  self->page_lost();
}

void MainWindow::page_lost() {
  m_page_gone = false;
  const gint64 now = g_get_monotonic_time();
  m_page_losses.push_back(now);
  while (now - m_page_losses.front() > PAGE_RELOADS_SPAN_US) m_page_losses.pop_front();
  if (m_page_losses.size() <= PAGE_RELOADS_MAX) {
    webkit_web_view_reload(m_view);
    return;
  }
  // Given up: the message takes the page's place; the window buttons stay.
  gtk_widget_hide(GTK_WIDGET(m_view));
  gtk_widget_show(m_lost_message);
}

GtkWidget* MainWindow::make_lost_message(const std::string& product) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "zelvo-page-lost");
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  GtkWidget* title = gtk_label_new("The page cannot be shown");
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "title");
  const std::string text =
      "It stopped several times in a row. Your library is safe: close " + product + " and open it again.";
  GtkWidget* detail = gtk_label_new(text.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(detail), "detail");
  gtk_container_add(GTK_CONTAINER(box), title);
  gtk_container_add(GTK_CONTAINER(box), detail);
  gtk_widget_show_all(box);
  gtk_widget_set_no_show_all(box, TRUE);  // shown only when the page is given up
  gtk_widget_hide(box);
  return box;
}

GtkWidget* MainWindow::make_buttons(const WindowConfig& config) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, BUTTON_GAP);
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_start(box, config.buttons_x);
  gtk_widget_set_margin_top(box, config.buttons_y);
  auto close = +[](GtkButton*, gpointer w) { gtk_window_close(GTK_WINDOW(w)); };
  auto minimize = +[](GtkButton*, gpointer w) { gtk_window_iconify(GTK_WINDOW(w)); };
  auto zoom = +[](GtkButton*, gpointer self) { static_cast<MainWindow*>(self)->toggle_maximize(); };
  gtk_container_add(GTK_CONTAINER(box), window_button("close", "Close", G_CALLBACK(close), m_window));
  gtk_container_add(GTK_CONTAINER(box), window_button("minimize", "Minimise", G_CALLBACK(minimize), m_window));
  gtk_container_add(GTK_CONTAINER(box), window_button("zoom", "Zoom", G_CALLBACK(zoom), this));
  return box;
}

gboolean MainWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    if (self->m_press) gdk_event_free(self->m_press);
    self->m_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    self->m_pressed = true;
  }
  return FALSE;  // the page sees every press
}

gboolean MainWindow::on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<MainWindow*>(data)->m_pressed = false;
  return FALSE;
}

void MainWindow::on_window_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (!is_own_page(webkit_web_view_get_uri(self->m_view))) return;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  char* what = jsc_value_to_string(value);
  if (std::strcmp(what, "start-drag") == 0) self->start_move();
  else if (std::strcmp(what, "toggle-maximize") == 0) self->toggle_maximize();
  g_free(what);
}

void MainWindow::start_move() {
  // The press may already be over by the time the page's message arrives.
  if (!m_press || !m_pressed) return;
  const GdkEventButton& press = m_press->button;
  gtk_window_begin_move_drag(m_window, int(press.button), int(press.x_root), int(press.y_root), press.time);
  m_pressed = false;
}

void MainWindow::toggle_maximize() {
  if (gtk_window_is_maximized(m_window)) gtk_window_unmaximize(m_window);
  else gtk_window_maximize(m_window);
}

}  // namespace zelvo::platform
