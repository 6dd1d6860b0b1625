#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/drag_offer.h"
#include "platform/linux/window_drag.h"
#include "platform/window_drag_events.h"

namespace zelvo::platform {
namespace {

// GTK sends drag-leave just before drag-drop: "left" waits this long to see
// whether a drop follows.
constexpr guint LEAVE_GRACE_MS = 80;
// A read waits at most this long for data that the drag announced.
constexpr guint READ_WAIT_MS = 1000;

// GTK hands a drop site only the data of the types in its target list, and
// the web view's list has no picture types and no text/x-moz-url: the view
// gets a copy of its list with those added. The copy keeps WebKit's entries
// as they are, for the page's own drags.
GtkTargetList* accept_wanted_targets(GtkWidget* view) {
  GtkTargetList* own = gtk_drag_dest_get_target_list(view);
  if (!own) gtk_drag_dest_set(view, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
  gint count = 0;
  GtkTargetEntry* table = own ? gtk_target_table_new_from_list(own, &count) : nullptr;
  GtkTargetList* merged = gtk_target_list_new(table, guint(count));
  gtk_target_table_free(table, count);
  for (const std::string& name : drag_targets_wanted()) {
    GdkAtom atom = gdk_atom_intern(name.c_str(), FALSE);
    if (!gtk_target_list_find(merged, atom, nullptr)) gtk_target_list_add(merged, atom, 0, 0);
  }
  gtk_drag_dest_set_target_list(view, merged);
  gtk_target_list_unref(merged);
  return merged;  // held by the view
}

class GtkWindowDrag final : public WindowDrag {
 public:
  GtkWindowDrag(GtkWidget* view, EventSink& events) : m_view(view), m_events(events) {
    // The window may go first when the application quits.
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&m_view));
    GtkTargetList* targets = accept_wanted_targets(view);
    listen_to_drops(view);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), this);
    // Widgets laid over the page (the window buttons) are not inside the
    // view, and GTK looks for a drop site among the ancestors of the widget
    // under the pointer: the view's frame takes drops there as well.
    m_frame = gtk_widget_get_parent(view);
    if (m_frame) {
      g_object_add_weak_pointer(G_OBJECT(m_frame), reinterpret_cast<gpointer*>(&m_frame));
      gtk_drag_dest_set(m_frame, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
      gtk_drag_dest_set_target_list(m_frame, targets);
      listen_to_drops(m_frame);
    }
  }

  ~GtkWindowDrag() override {
    for (GtkWidget** widget : {&m_view, &m_frame}) {
      if (!*widget) continue;
      g_signal_handlers_disconnect_by_data(*widget, this);
      g_object_remove_weak_pointer(G_OBJECT(*widget), reinterpret_cast<gpointer*>(widget));
    }
    if (m_leave_timer) g_source_remove(m_leave_timer);
    if (m_read_timer) g_source_remove(m_read_timer);
    set_context(nullptr);
  }

  void read(Reply reply) override {
    if (m_pending == 0) return reply(m_contents);
    m_waiting.push_back(std::move(reply));
    if (!m_read_timer) m_read_timer = g_timeout_add(READ_WAIT_MS, on_read_timeout, this);
  }

 private:
  void listen_to_drops(GtkWidget* widget) {
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), this);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), this);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), this);
  }

  // A point of the view's frame in page coordinates.
  void set_position(GtkWidget* widget, gint x, gint y) {
    gint px = x, py = y;
    if (widget != m_view && m_view) gtk_widget_translate_coordinates(widget, m_view, x, y, &px, &py);
    m_x = px;
    m_y = py;
  }

  // Drags that start inside the page stay the web view's own.
  bool is_own(GdkDragContext* context) const {
    GtkWidget* source = gtk_drag_get_source_widget(context);
    return source && gtk_widget_get_toplevel(source) == gtk_widget_get_toplevel(m_view);
  }

  void set_context(GdkDragContext* context) {
    if (context) g_object_ref(context);
    if (m_context) g_object_unref(m_context);
    m_context = context;
  }

  void start(GdkDragContext* context, guint time) {
    set_context(context);
    m_entered = false;
    m_dropping = false;
    m_offered.clear();
    m_paths.clear();
    m_pending = 0;
    const auto& wanted = drag_targets_wanted();
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
      gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
      const bool want = std::find(wanted.begin(), wanted.end(), name) != wanted.end();
      g_free(name);
      if (!want) continue;
      ++m_pending;
      gtk_drag_get_data(m_view, context, GDK_POINTER_TO_ATOM(t->data), time);
    }
    if (m_pending == 0) complete();
  }

  // Every announced piece of data is in: the snapshot is whole.
  void complete() {
    m_contents = read_drag_offer(m_offered);
    for (const OfferedData& o : m_offered) {
      if (o.target == "text/uri-list") {
        m_paths = file_paths_from_uri_list(decode_drag_text(o.data));
        break;
      }
    }
    answer_readers();
    if (!m_entered) {
      m_entered = true;
      emit(DRAG_ENTERED_EVENT);
    }
    if (m_dropping) finish_drop();
  }

  void answer_readers() {
    if (m_read_timer) {
      g_source_remove(m_read_timer);
      m_read_timer = 0;
    }
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& reply : waiting) reply(m_contents);
  }

  void finish_drop() {
    m_dropping = false;
    emit(DRAG_DROPPED_EVENT);
    if (m_context) gtk_drag_finish(m_context, TRUE, FALSE, m_drop_time);
    set_context(nullptr);
  }

  void emit(const char* event) { m_events.emit(event, window_drag_payload(m_paths, m_x, m_y)); }

  static gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                            gpointer data) {
    auto* self = static_cast<GtkWindowDrag*>(data);
    if (self->is_own(context)) return FALSE;
    self->set_position(widget, x, y);
    self->m_over = widget;
    if (self->m_leave_timer) {  // came back before "left" went out
      g_source_remove(self->m_leave_timer);
      self->m_leave_timer = 0;
    }
    if (context != self->m_context) {
      self->start(context, time);
    } else if (self->m_entered) {
      self->emit(DRAG_OVER_EVENT);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  }

  static void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    auto* self = static_cast<GtkWindowDrag*>(data);
    if (self->is_own(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // Moving between the view and its frame, GTK tells the new site first.
    if (widget != self->m_over) return;
    if (context != self->m_context || self->m_leave_timer) return;
    self->m_leave_timer = g_timeout_add(LEAVE_GRACE_MS, on_leave_timeout, self);
  }

  static gboolean on_leave_timeout(gpointer data) {
    auto* self = static_cast<GtkWindowDrag*>(data);
    self->m_leave_timer = 0;
    if (self->m_entered) self->emit(DRAG_LEFT_EVENT);
    self->set_context(nullptr);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* self = static_cast<GtkWindowDrag*>(data);
    if (self->is_own(context)) return FALSE;
    if (self->m_leave_timer) {
      g_source_remove(self->m_leave_timer);
      self->m_leave_timer = 0;
    }
    if (context != self->m_context) self->start(context, time);
    self->set_position(widget, x, y);
    self->m_drop_time = time;
    self->m_dropping = true;
    if (self->m_pending == 0 && self->m_context) self->finish_drop();
    return TRUE;  // a drop never reaches the web view, so it never navigates
  }

  static void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                      guint, gpointer data) {
    auto* self = static_cast<GtkWindowDrag*>(data);
    if (self->is_own(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (context != self->m_context || self->m_pending == 0) return;
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(selection));
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(selection, &length);
    OfferedData offered{target ? target : "", {}};
    if (bytes && length > 0) offered.data.assign(bytes, bytes + length);
    g_free(target);
    self->m_offered.push_back(std::move(offered));
    if (--self->m_pending == 0) self->complete();
  }

  static gboolean on_read_timeout(gpointer data) {
    auto* self = static_cast<GtkWindowDrag*>(data);
    self->m_read_timer = 0;
    self->m_contents = read_drag_offer(self->m_offered);  // what has come so far
    auto waiting = std::move(self->m_waiting);
    self->m_waiting.clear();
    for (auto& reply : waiting) reply(self->m_contents);
    return G_SOURCE_REMOVE;
  }

  GtkWidget* m_view;
  GtkWidget* m_frame = nullptr;  // the view's parent, under the window buttons
  GtkWidget* m_over = nullptr;   // the site that saw the last motion
  EventSink& m_events;
  GdkDragContext* m_context = nullptr;  // the drag being received, held
  std::vector<OfferedData> m_offered;
  DragContents m_contents;              // the snapshot of the current or last drag
  std::vector<std::string> m_paths;
  int m_pending = 0;                    // data requests not answered yet
  bool m_entered = false;
  bool m_dropping = false;
  guint32 m_drop_time = 0;
  double m_x = 0;
  double m_y = 0;
  guint m_leave_timer = 0;
  guint m_read_timer = 0;
  std::vector<Reply> m_waiting;
};

}  // namespace

std::unique_ptr<WindowDrag> attach_window_drag(GtkWidget* view, EventSink& events) {
  return std::make_unique<GtkWindowDrag>(view, events);
}

}  // namespace zelvo::platform
