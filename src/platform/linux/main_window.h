#pragma once
// The window `main`: client-side decorations with an empty title bar, the web
// view filling it inside an overlay, three small window buttons over the page,
// and window moves started from the page's drag regions.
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
  void start_move();
  void toggle_maximize();
  GtkWidget* make_buttons(const WindowConfig& config);

  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  // The last press on the page, still held: a page drag region moves the window with it.
  GdkEvent* m_press = nullptr;
  bool m_pressed = false;
};

}  // namespace zelvo::platform
