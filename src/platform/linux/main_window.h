#pragma once
// The window `main`: client-side decorations with an empty title bar, the web
// view filling it inside an overlay, three small window buttons over the page,
// window moves started from the page's drag regions, and a close that first
// lets the page flush its pending saves (window.__zelvoBeforeClose).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/shell_config.h"

namespace zelvo::platform {

class MainWindow {
 public:
  MainWindow(GtkApplication* app, const WindowConfig& config, const WindowIcon& icon, WebKitWebView* view,
             WebKitUserContentManager* manager);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  GtkWindow* window() const { return m_window; }
  void present() { gtk_window_present(m_window); }

 private:
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_window_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_flushed(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_flush_timeout(gpointer self);
  void finish_close();
  void start_move();
  void toggle_maximize();
  GtkWidget* make_buttons(const WindowConfig& config);

  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  // The last press on the page, still held: a page drag region moves the window with it.
  GdkEvent* m_press = nullptr;
  bool m_pressed = false;
  // A close waits for the page to send what it has not saved yet: 0 before
  // the page is asked, 1 while it flushes, 2 once the window may go.
  int m_close_stage = 0;
  guint m_flush_timer = 0;
};

}  // namespace zelvo::platform
