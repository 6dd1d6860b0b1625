// paste_clipboard against the real GTK clipboard of an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "commands/links/clipboard_import.h"
#include "commands/links/link_fixtures.h"
#include "platform/clipboard.h"
#include "support/temp_library.h"
#include "web/http_test_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Runs the paste on a worker while this thread serves the clipboard.
Result<ImportResult> paste(Services& services) {
  auto done = std::async(std::launch::async, [&] { return paste_clipboard_task(services, std::nullopt); });
  while (done.wait_for(0ms) != std::future_status::ready) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    std::this_thread::sleep_for(2ms);
  }
  return done.get();
}

TEST(ClipboardUnderX, PastesFilesPicturesAndLinksAndSaysWhenThereIsNothing) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  testing::TempLibrary lib;
  auto clipboard_service = platform::make_clipboard();
  lib.services.clipboard = clipboard_service.get();
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);

  gtk_clipboard_set_text(cb, "no link here", -1);
  auto empty = paste(lib.services);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().text, "there is no image on the clipboard");

  test::HttpTestServer server;
  test::HttpTestServer::Response png;
  png.headers = {{"Content-Type", "image/png"}};
  png.body = test::make_png(5, 5, 9);
  server.route("/clip.png", png);
  gtk_clipboard_set_text(cb, ("  " + server.url("/clip.png") + " ").c_str(), -1);
  auto link = paste(lib.services);
  ASSERT_TRUE(link.ok()) << link.error().text;
  ASSERT_EQ(link->added.size(), 1u);
  EXPECT_EQ(link->added[0].source_url, server.url("/clip.png"));

  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 7, 3);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gtk_clipboard_set_image(cb, pixbuf);
  g_object_unref(pixbuf);
  auto picture = paste(lib.services);
  ASSERT_TRUE(picture.ok()) << picture.error().text;
  ASSERT_EQ(picture->added.size(), 1u) << (picture->failed.empty() ? "" : picture->failed[0]);
  EXPECT_EQ(picture->added[0].title, "Pasted image");
  EXPECT_EQ(picture->added[0].width, 7);

  const auto file = lib.root() / "from files.png";
  std::ofstream(file, std::ios::binary) << test::make_png(4, 4, 11);
  static std::string uri;
  gchar* file_uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  uri = std::string(file_uri) + "\r\n";
  g_free(file_uri);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_clipboard_set_with_data(
      cb, &target, 1,
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                               reinterpret_cast<const guchar*>(uri.data()), gint(uri.size()));
      },
      nullptr, nullptr);
  auto files = paste(lib.services);
  ASSERT_TRUE(files.ok()) << files.error().text;
  ASSERT_EQ(files->added.size(), 1u) << (files->failed.empty() ? "" : files->failed[0]);
  EXPECT_EQ(files->added[0].title, "from files");
}

}  // namespace
}  // namespace zelvo
