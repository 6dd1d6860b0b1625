// The real GTK clipboard under a real X server (run through xvfb-run): text
// and a picture written and read back, through the layer and through the
// copy_text and copy_image commands. The main thread runs the GLib loop while
// a worker does what command tasks do.
#include <gtk/gtk.h>

#include <thread>

#include "media/decode.h"
#include "media/encode.h"
#include "saves_fixture.h"

namespace zelvo::testing {
namespace {

bool g_have_display = false;

// Runs `work` on a worker thread while this (main) thread runs the loop.
void with_main_loop(const std::function<void()>& work) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread worker([&] {
    work();
    Runtime::post_main([loop] { g_main_loop_quit(loop); });
  });
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);
}

// The clipboard's picture bytes decoded as the format their type names.
media::PixelBuffer decoded(const platform::ClipboardImageData& data) {
  auto format = media::sniff_format(data.bytes);
  EXPECT_TRUE(format && media::format_mime_type(*format) == data.type) << data.type;
  if (!format) return {};
  auto pixels = media::decode_rgba(data.bytes, *format);
  EXPECT_TRUE(pixels.ok()) << pixels.error().text;
  return pixels.ok() ? std::move(*pixels) : media::PixelBuffer{};
}

platform::RgbaImage checker() {
  platform::RgbaImage img{3, 2, {}};
  for (int k = 0; k < 6; ++k) {
    std::uint8_t v = k % 2 ? 255 : 0;
    img.pixels.insert(img.pixels.end(), {v, std::uint8_t(40 * k), std::uint8_t(255 - v), 255});
  }
  return img;
}

TEST(GtkClipboard, TextAndPictureRoundTrip) {
  if (!g_have_display) GTEST_SKIP() << "no display";
  auto clipboard = platform::make_clipboard();
  const std::string text = "h\xc3\xa9llo \xe2\x9c\x93 clipboard";
  const platform::RgbaImage img = checker();
  with_main_loop([&] {
    ASSERT_TRUE(clipboard->write_text(text).ok());
    auto read = clipboard->read_text();
    ASSERT_TRUE(read.ok()) << clipboard_error_text(read.error());
    EXPECT_EQ(read.value(), text);
    auto no_picture = clipboard->read_image_data();
    ASSERT_FALSE(no_picture.ok());
    EXPECT_EQ(no_picture.error().kind, ClipboardErrorKind::ContentNotAvailable);

    ASSERT_TRUE(clipboard->write_image(img).ok());
    auto back = clipboard->read_image_data();
    ASSERT_TRUE(back.ok()) << clipboard_error_text(back.error());
    EXPECT_EQ(back.value().type, "image/tiff");  // GTK offers several types; TIFF is asked first
    media::PixelBuffer pixels = decoded(back.value());
    EXPECT_EQ(pixels.width, img.width);
    EXPECT_EQ(pixels.height, img.height);
    EXPECT_EQ(pixels.data, img.pixels);
    auto files = clipboard->read_file_uris();
    ASSERT_TRUE(files.ok());
    EXPECT_TRUE(files.value().empty());
  });
}

class ClipboardCommandsTest : public SavesTest {};

TEST_F(ClipboardCommandsTest, CopyImageAndCopyTextReachTheRealClipboard) {
  if (!g_have_display) GTEST_SKIP() << "no display";
  auto real = platform::make_clipboard();
  lib.services.clipboard = real.get();
  media::PixelBuffer px{2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255}};
  auto png = media::encode_png_rgba(px);
  ASSERT_TRUE(png.ok());
  ItemRow r;
  r.ext = "png";
  std::string id = save(r);
  lib.write_original(id + ".png", std::string(png->begin(), png->end()));

  with_main_loop([&] {
    auto copied = call("copy_image", {{"id", id}});
    ASSERT_TRUE(copied.ok()) << copied.error().text;
    auto back = real->read_image_data();
    ASSERT_TRUE(back.ok()) << clipboard_error_text(back.error());
    EXPECT_EQ(decoded(back.value()).data, px.data);

    ASSERT_TRUE(call("copy_text", {{"text", "from the page"}}).ok());
    auto text = real->read_text();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "from the page");
  });
}

}  // namespace
}  // namespace zelvo::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zelvo::testing::g_have_display = gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
