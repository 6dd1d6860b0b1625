// A real drag under X: a source window of this process offers a file, xdotool
// moves the pointer with the button held onto the target, and the target
// reports the page events and keeps the snapshot.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "commands/links/link_fixtures.h"
#include "platform/linux/window_drag.h"
#include "platform/window_drag_events.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Handles all pending GTK events, then sleeps 2 ms, until the time is up; the X drag messages for
// both windows are handled only while this runs on this thread.
void pump(std::chrono::milliseconds d) {
  auto until = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < until) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    std::this_thread::sleep_for(2ms);
  }
}

// Makes a 300 by 300 toplevel asked for at x, y, filled by an event box; the box, not the window,
// becomes the drag source or target. At x 0 and 500 the two windows do not overlap, so the pointer
// at 600 to 630 lies on the target.
GtkWidget* window_at(int x, int y, GtkWidget** box) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(w), 300, 300);
  gtk_window_move(GTK_WINDOW(w), x, y);
  *box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(w), *box);
  gtk_widget_show_all(w);
  return w;
}

TEST(WindowDragUnderX, AFileDraggedInIsEnteredAndDroppedWithItsPath) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";

  GtkWidget *source_box = nullptr, *target_box = nullptr;
  GtkWidget* source = window_at(0, 0, &source_box);
  GtkWidget* target = window_at(500, 0, &target_box);
  // The source offers one type, text/uri-list, and answers drag-data-get with a single file URI
  // whose space is escaped as %20.
  GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(source_box, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  auto give_uris = +[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    const char* uris[] = {"file:///tmp/zelvo%20drag.png", nullptr};
    gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
  };
  g_signal_connect(source_box, "drag-data-get", G_CALLBACK(give_uris), nullptr);
  // With dest defaults of 0 and no target list, GTK adds no default motion, highlight or drop
  // handling of its own to the box.
  gtk_drag_dest_set(target_box, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
  test::RecordingEvents events;
  auto drag = platform::attach_window_drag(target_box, events);
  // Lets both windows be mapped at their places before the pointer moves.
  pump(500ms);

  // xdotool runs on another thread while this one keeps pumping, since both ends of the drag live
  // in this process and respond only while events are handled. The pointer presses on the source
  // at 100,100, moves 30 px to start the drag, crosses into the target and releases at 630,140.
  auto mover = std::async(std::launch::async, [] {
    return std::system(
        "xdotool mousemove 100 100 sleep 0.2 mousedown 1 sleep 0.2 mousemove 130 130 sleep 0.2 "
        "mousemove 300 120 sleep 0.2 mousemove 600 120 sleep 0.3 mousemove 620 130 sleep 0.3 "
        "mousemove 630 140 sleep 0.3 mouseup 1");
  });
  while (mover.wait_for(0ms) != std::future_status::ready) pump(10ms);
  ASSERT_EQ(mover.get(), 0);
  pump(500ms);

  std::vector<std::string> names;
  for (auto& [name, payload] : events.events()) names.push_back(name);
  ASSERT_FALSE(names.empty()) << "the drag never reached the target window";
  // Entered first, dropped last and no left event at all: a drop ends the drag without a leave
  // reaching the page.
  EXPECT_EQ(names.front(), DRAG_ENTERED_EVENT);
  EXPECT_EQ(names.back(), DRAG_DROPPED_EVENT);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(DRAG_LEFT_EVENT)), 0);
  const Json dropped = events.events().back().second;
  // The dropped payload carries the path decoded from the URI, with %20 turned back into a space.
  EXPECT_EQ(dropped["paths"], Json::array({"/tmp/zelvo drag.png"}));
  EXPECT_TRUE(dropped["position"]["x"].is_number());

  // The snapshot is read after the drop, and a short pump runs before it is checked; its URL is
  // the URI exactly as offered, still escaped.
  std::optional<DragContents> snapshot;
  drag->read([&](DragContents c) { snapshot = std::move(c); });
  pump(50ms);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->url, "file:///tmp/zelvo%20drag.png");  // kept after the drop

  // The drag handle goes before the target box it was attached to is destroyed.
  drag.reset();
  gtk_widget_destroy(source);
  gtk_widget_destroy(target);
}

}  // namespace
}  // namespace zelvo
