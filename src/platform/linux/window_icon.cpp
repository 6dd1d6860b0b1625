/*
 * Scales one picture to every icon side from 256 down to 16 pixels that fits it, keeping its
 * aspect ratio, and hands GTK the list; a null picture clears the icon.
 */
#include "platform/linux/window_icon.h"

#include <algorithm>

namespace zelvo::platform {

void set_window_icon_sizes(GtkWindow* window, GdkPixbuf* picture) {
  if (!picture) {
    gtk_window_set_icon_list(window, nullptr);
    return;
  }
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  GList* sizes = nullptr;
  for (int side : {256, 128, 64, 48, 32, 16}) {
    if (side > width && side > height) continue;
    // The longer side takes the target size: for 300×150 and side 128, w is 128 and h is max(1,
    // 128*150/300) = 64.
    int w = width >= height ? side : std::max(1, side * width / height);
    int h = width >= height ? std::max(1, side * height / width) : side;
    if (w == width && h == height) {
      sizes = g_list_append(sizes, g_object_ref(picture));
    } else {
      sizes = g_list_append(sizes, gdk_pixbuf_scale_simple(picture, w, h, GDK_INTERP_HYPER));
    }
  }
  // A picture smaller than every size goes as it is.
  if (!sizes) sizes = g_list_append(sizes, g_object_ref(picture));
  gtk_window_set_icon_list(window, sizes);
  g_list_free_full(sizes, g_object_unref);
}

}  // namespace zelvo::platform
