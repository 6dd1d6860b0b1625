// The window icon: GTK has no application-wide icon that outlives its windows,
// so every window of the application gets the chosen picture, and each
// window's own icon is kept aside the first time it is replaced so that
// "default" can bring it back.
#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/app_icon.h"
#include "platform/linux/app_icon_pictures.h"
#include "platform/linux/gobject_ptr.h"

namespace zelvo::platform {
namespace {

constexpr const char* OWN_ICON_KEY = "zelvo-own-icon";
constexpr const char* DEFAULT_ID = "default";

GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) != FALSE;
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  return pixbuf ? static_cast<GdkPixbuf*>(g_object_ref(pixbuf)) : nullptr;
}

// The application's windows; every toplevel when no GtkApplication runs.
GList* application_windows() {
  GApplication* app = g_application_get_default();
  if (app && GTK_IS_APPLICATION(app)) return g_list_copy(gtk_application_get_windows(GTK_APPLICATION(app)));
  return gtk_window_list_toplevels();
}

class GtkAppIcon final : public AppIcon {
 public:
  void set(std::string_view id) override {
    GdkPixbuf* picture = picture_for(id);
    m_current = picture ? std::string(id) : DEFAULT_ID;
    GList* windows = application_windows();
    for (GList* w = windows; w; w = w->next) apply(GTK_WINDOW(w->data), picture);
    g_list_free(windows);
  }

  std::string_view current() const override { return m_current; }

 private:
  GdkPixbuf* picture_for(std::string_view id) {
    auto cached = m_pictures.find(id);
    if (cached != m_pictures.end()) return cached->second.get();
    auto png = app_icon_picture(id);
    if (png.empty()) return nullptr;
    GdkPixbuf* pixbuf = decode_png(png);
    if (!pixbuf) return nullptr;
    m_pictures.emplace(std::string(id), GObjectPtr<GdkPixbuf>(pixbuf));
    return pixbuf;
  }

  static void apply(GtkWindow* window, GdkPixbuf* picture) {
    if (!g_object_get_data(G_OBJECT(window), OWN_ICON_KEY)) {
      // Kept even when the window had no icon of its own (a null entry
      // would read as "not kept yet"): an empty marker object stands for none.
      GdkPixbuf* own = gtk_window_get_icon(window);
      gpointer kept = own ? g_object_ref(own) : g_object_new(G_TYPE_OBJECT, nullptr);
      g_object_set_data_full(G_OBJECT(window), OWN_ICON_KEY, kept, g_object_unref);
    }
    if (!picture) {
      auto* own = static_cast<GObject*>(g_object_get_data(G_OBJECT(window), OWN_ICON_KEY));
      picture = GDK_IS_PIXBUF(own) ? GDK_PIXBUF(own) : nullptr;
    }
    gtk_window_set_icon(window, picture);
  }

  std::string m_current = DEFAULT_ID;
  std::map<std::string, GObjectPtr<GdkPixbuf>, std::less<>> m_pictures;
};

}  // namespace

std::unique_ptr<AppIcon> make_app_icon() { return std::make_unique<GtkAppIcon>(); }

}  // namespace zelvo::platform
