#pragma once
// The window `main`: client-side decorations with an empty title bar, the web
// view filling it inside an overlay, three small window buttons over the page,
// window moves started from the page's drag regions, and a close that first
// lets the page flush its pending saves (window.__zelvoBeforeClose) and waits,
// the window hidden, for every call the page sent to end. A page whose web
// process ends is loaded again, a few times at most, then a native message
// says that it cannot be shown.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <string>

#include "platform/linux/bridge.h"
#include "platform/shell_config.h"

namespace zelvo::platform {

class MainWindow {
 public:
  MainWindow(GtkApplication* app, const WindowConfig& config, const WindowIcon& icon, WebKitWebView* view,
             WebKitUserContentManager* manager, Bridge& bridge);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  GtkWindow* window() const { return m_window; }
  // Shows the window (a second launch). While a close waits, the close is
  // called off and the window comes back; false once the window is going.
  bool present();

 private:
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_window_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_flushed(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_flush_timeout(gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  // Loads the page again after its web process ended, or, when that has
  // happened too often, shows the message instead.
  void page_lost();
  GtkWidget* make_lost_message(const std::string& product);
  bool closing(unsigned round) const;
  void start_flush_limit();
  void stop_flush_limit();
  // Lets the window go once no page call is running.
  void go_when_calls_end();
  void start_move();
  void toggle_maximize();
  GtkWidget* make_buttons(const WindowConfig& config);

  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  Bridge& m_bridge;
  // The last press on the page, still held: a page drag region moves the window with it.
  GdkEvent* m_press = nullptr;
  bool m_pressed = false;
  // A close waits, the window hidden, for the page's flush and its calls.
  enum class Close { Open, Waiting, Going };
  Close m_close = Close::Open;
  // Each close is a round; what a called-off round left waiting does nothing.
  unsigned m_close_round = 0;
  struct FlushRound {
    MainWindow* window;
    unsigned round;
  };
  guint m_flush_timer = 0;  // the time limit of the page's flush, while it runs
  // When the page's web process ended lately (monotonic µs), and whether the
  // page is gone with nothing shown in its place yet (it ended while a close
  // waited: the window comes back with the page loaded again).
  std::deque<gint64> m_page_losses;
  bool m_page_gone = false;
  GtkWidget* m_lost_message = nullptr;  // shown once the page is given up
};

}  // namespace zelvo::platform
