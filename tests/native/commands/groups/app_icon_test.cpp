/*
 * Checks the desktop window icon from three sides: the bundled pictures per variant id, the
 * platform icon object that swaps a real GTK window's icon list and writes it to the X server, and
 * the set_app_icon command that hands ids to the services' icon object. The window test needs a
 * display and skips without one. The command test uses a recording icon and drains the GLib main
 * context after each call so that a queued answer can arrive.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/groups/app_icon_command.h"
#include "platform/app_icon.h"
#include "platform/linux/app_icon_pictures.h"

namespace zelvo {
namespace {

TEST(AppIconPictures, EveryVariantIsA1024SquarePngWithAlpha) {
  for (auto id : platform::APP_ICON_VARIANTS) {
    auto png = platform::app_icon_picture(id);
    // A PNG signature alone is 8 bytes, so a bigger size means the picture has content past the
    // signature.
    ASSERT_GT(png.size(), 8u) << id;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr)) << id;
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr)) << id;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 1024) << id;
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 1024) << id;
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf)) << id;
    // The pixbuf from gdk_pixbuf_loader_get_pixbuf belongs to the loader, so this one unref frees
    // both.
    g_object_unref(loader);
  }
  // Lookup is exact and case-sensitive with no trimming, and "default" has no bundled picture.
  for (const char* other : {"default", "Blur", "", "blur ", "text"})
    EXPECT_TRUE(platform::app_icon_picture(other).empty()) << other;
}

// The number of values the window's _NET_WM_ICON property holds on the X
// server (0 when it has none): what a desktop actually gets to show.
long x11_icon_values(GtkWidget* window) {
  GdkAtom type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  // gdk_property_get is deprecated but is the way to read what the X server holds; up to 1 << 26
  // longs are asked for, and the property is not deleted.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gboolean got = gdk_property_get(gtk_widget_get_window(window), gdk_atom_intern("_NET_WM_ICON", FALSE),
                                  gdk_atom_intern("CARDINAL", FALSE), 0, 1 << 26, FALSE, &type, &format, &length, &data);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_free(data);
  // GDK gives 32-bit values as longs.
  return got ? length / long(sizeof(long)) : 0;
}

TEST(AppIcon, SwitchesTheWindowIconAndBringsItsOwnBack) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Realizing gives the window its GdkWindow, which x11_icon_values reads from.
  gtk_widget_realize(window);
  GdkPixbuf* own = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
  gtk_window_set_icon(GTK_WINDOW(window), own);

  auto icon = platform::make_app_icon();
  EXPECT_EQ(icon->current(), "default");
  struct Step {
    const char* id;
    const char* shown;
    int largest;  // of the window's icons
  } steps[] = {
      {"blur", "blur", 256},        {"text-dark", "text-dark", 256}, {"default", "default", 16},
      {"flower-light", "flower-light", 256}, {"Blur", "default", 16},  {"no-such-icon", "default", 16},
  };
  for (const auto& s : steps) {
    icon->set(s.id);
    EXPECT_EQ(icon->current(), s.shown) << s.id;
    GList* icons = gtk_window_get_icon_list(GTK_WINDOW(window));
    ASSERT_NE(icons, nullptr) << s.id;
    auto* largest = GDK_PIXBUF(icons->data);
    EXPECT_EQ(gdk_pixbuf_get_width(largest), s.largest) << s.id;
    long values = 0;
    for (GList* l = icons; l; l = l->next)
      values += 2 + long(gdk_pixbuf_get_width(GDK_PIXBUF(l->data))) * gdk_pixbuf_get_height(GDK_PIXBUF(l->data));
    if (s.largest == 16) {
      EXPECT_EQ(largest, own) << s.id;
      EXPECT_EQ(g_list_length(icons), 1u) << s.id;
    } else {
      EXPECT_EQ(g_list_length(icons), 6u) << s.id;  // 256, 128, 64, 48, 32 and 16 px
    }
    // Only the list is freed; the pixbufs in it are not the caller's.
    g_list_free(icons);
    // Every size reached the X server: a list beyond its limit would be dropped whole.
    gdk_display_sync(gdk_display_get_default());
    EXPECT_EQ(x11_icon_values(window), values) << s.id;
  }
  gtk_widget_destroy(window);
  g_object_unref(own);
}

// Records every id it is given; current() answers the last one, or "default" before any set.
class RecordingIcon : public platform::AppIcon {
 public:
  void set(std::string_view id) override { ids.emplace_back(id); }
  std::string_view current() const override { return ids.empty() ? "default" : ids.back(); }
  std::vector<std::string> ids;
};

TEST(SetAppIconCommand, IsAMainJobAndIgnoresTheBundleFlag) {
  CommandTable table;
  register_app_icon_commands(table);
  ASSERT_NE(table.find("set_app_icon"), nullptr);
  EXPECT_EQ(table.find("set_app_icon")->runs, Runs::AtOnce);

  RecordingIcon icon;
  Services services;
  services.app_icon = &icon;
  auto call = [&](Json args) {
    // It starts as an error, so a handler that never answers fails the assertions below.
    Answer out = err("unanswered");
    invoke_handler(table, services, Call{"set_app_icon", std::move(args)}, [&](Answer a) { out = std::move(a); });
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return out;
  };
  // bundle may be absent, null, true or false; none of these changes which id reaches the icon.
  for (Json args : {Json{{"id", "blur"}}, Json{{"id", "blur"}, {"bundle", nullptr}},
                    Json{{"id", "blur"}, {"bundle", true}}, Json{{"id", "default"}, {"bundle", false}}}) {
    auto a = call(args);
    ASSERT_TRUE(a.ok()) << a.error().text;
    EXPECT_TRUE(a->is_null());
  }
  EXPECT_EQ(icon.ids, (std::vector<std::string>{"blur", "blur", "blur", "default"}));

  auto bad = call({{"id", "blur"}, {"bundle", "yes"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text,
            "invalid args `bundle` for command `set_app_icon`: invalid type: string \"yes\", expected a boolean");
  // A bad bundle fails before set is called, so nothing new is recorded.
  EXPECT_EQ(icon.ids.size(), 4u);

  services.app_icon = nullptr;  // no window icon service: nothing happens
  EXPECT_TRUE(call({{"id", "blur"}}).ok());
}

}  // namespace
}  // namespace zelvo
