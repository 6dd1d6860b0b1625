// A small GTK window that other programs can drag from, for the real-window
// drag tests. xdotool presses on it and moves the pointer away; what it offers
// is given on the command line:
//
//   zelvo-drag-source X Y uri URI
//   zelvo-drag-source X Y browser LINK HTML PNG-FILE
//
// "browser" offers what a web browser offers for a dragged picture: the link
// as text/x-moz-url (UTF-16, link and title on two lines), the HTML and the
// picture as PNG.
// The window sits at X, Y (there is no window manager under Xvfb). It prints
// "ready" once it is on the screen, then one line per event of the drag:
// "get <target>" when a target's data is asked for, "end" and "failed <result>".
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static const char* uri;
static const char* page_link;
static const char* html;
static gchar* png;
static gsize png_length;

static void say(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

static void on_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* selection, guint info, guint time,
                   gpointer data) {
  (void)widget, (void)context, (void)info, (void)time, (void)data;
  GdkAtom target = gtk_selection_data_get_target(selection);
  gchar* name = gdk_atom_name(target);
  printf("get %s\n", name);
  fflush(stdout);
  if (strcmp(name, "text/uri-list") == 0) {
    gchar* list = g_strconcat(uri, "\r\n", NULL);
    gtk_selection_data_set(selection, target, 8, (const guchar*)list, (gint)strlen(list));
    g_free(list);
  } else if (strcmp(name, "text/x-moz-url") == 0) {
    gchar* text = g_strconcat(page_link, "\na pin", NULL);
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(text, -1, NULL, &units, NULL);
    gtk_selection_data_set(selection, target, 8, (const guchar*)utf16, (gint)(units * 2));
    g_free(utf16);
    g_free(text);
  } else if (strcmp(name, "text/html") == 0) {
    gtk_selection_data_set(selection, target, 8, (const guchar*)html, (gint)strlen(html));
  } else if (strcmp(name, "image/png") == 0) {
    gtk_selection_data_set(selection, target, 8, (const guchar*)png, (gint)png_length);
  }
  g_free(name);
}

static void on_end(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  (void)widget, (void)context, (void)data;
  say("end");
}

static gboolean on_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult result, gpointer data) {
  (void)widget, (void)context, (void)data;
  printf("failed %d\n", (int)result);
  fflush(stdout);
  return FALSE;
}

static gboolean on_mapped(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget, (void)event, (void)data;
  gdk_display_sync(gdk_display_get_default());
  say("ready");
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkTargetEntry uri_targets[] = {{"text/uri-list", 0, 0}};
  GtkTargetEntry browser_targets[] = {{"text/x-moz-url", 0, 0}, {"text/html", 0, 1}, {"image/png", 0, 2}};
  GtkTargetEntry* targets = NULL;
  gint n_targets = 0;
  if (argc == 5 && strcmp(argv[3], "uri") == 0) {
    uri = argv[4];
    targets = uri_targets;
    n_targets = 1;
  } else if (argc == 7 && strcmp(argv[3], "browser") == 0) {
    page_link = argv[4];
    html = argv[5];
    GError* error = NULL;
    if (!g_file_get_contents(argv[6], &png, &png_length, &error)) {
      fprintf(stderr, "zelvo-drag-source: %s\n", error->message);
      return 2;
    }
    targets = browser_targets;
    n_targets = 3;
  } else {
    fprintf(stderr, "usage: zelvo-drag-source X Y uri URI | X Y browser LINK HTML PNG-FILE\n");
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "zelvo drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, n_targets, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
