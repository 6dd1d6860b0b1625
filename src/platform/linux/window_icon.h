// A window's icon from one large picture.
#pragma once

#include <gtk/gtk.h>

namespace zelvo::platform {

// Gives the window the picture at the sizes desktops ask for (256 px down to
// 16 px, none larger than the picture). X11 carries a window's icons in one
// property of at most 262,144 values, and GDK silently drops a list that would
// exceed it: a 1024 px picture alone never reaches the desktop.
void set_window_icon_sizes(GtkWindow* window, GdkPixbuf* picture);

}  // namespace zelvo::platform
