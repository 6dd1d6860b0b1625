// The window icon: GTK has no application-wide icon that outlives its windows,
// so every window of the application gets the chosen picture, and each
// window's own icons are kept aside the first time they are replaced so that
// "default" can bring them back.
#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/app_icon.h"
#include "platform/linux/app_icon_pictures.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/window_icon.h"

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

  // A window's own icons, kept aside the first time they are replaced (an
  // empty list when it had none).
  struct OwnIcons {
    GList* list = nullptr;
    ~OwnIcons() { g_list_free_full(list, g_object_unref); }
  };
  static void drop_own(gpointer own) { delete static_cast<OwnIcons*>(own); }

  static void apply(GtkWindow* window, GdkPixbuf* picture) {
    auto* own = static_cast<OwnIcons*>(g_object_get_data(G_OBJECT(window), OWN_ICON_KEY));
    if (!own) {
      own = new OwnIcons;
      own->list = gtk_window_get_icon_list(window);
      g_list_foreach(own->list, [](gpointer p, gpointer) { g_object_ref(p); }, nullptr);
      g_object_set_data_full(G_OBJECT(window), OWN_ICON_KEY, own, drop_own);
    }
    if (picture) {
      set_window_icon_sizes(window, picture);
    } else {
      gtk_window_set_icon_list(window, own->list);
    }
  }

  std::string m_current = DEFAULT_ID;
  std::map<std::string, GObjectPtr<GdkPixbuf>, std::less<>> m_pictures;
};

}  // namespace

std::unique_ptr<AppIcon> make_app_icon() { return std::make_unique<GtkAppIcon>(); }

}  // namespace zelvo::platform
