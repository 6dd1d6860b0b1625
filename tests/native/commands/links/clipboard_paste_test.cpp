// paste_clipboard against the real GTK clipboard of an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "commands/links/clipboard_import.h"
#include "commands/links/link_fixtures.h"
#include "platform/clipboard.h"
#include "support/temp_library.h"
#include "web/http_test_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Runs the paste on a worker while this thread serves the clipboard.
Result<ImportResult> paste(Services& services, std::optional<std::string> token = std::nullopt) {
  auto done = std::async(std::launch::async, [&] { return paste_clipboard_task(services, std::nullopt, 0, token); });
  while (done.wait_for(0ms) != std::future_status::ready) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    std::this_thread::sleep_for(2ms);
  }
  return done.get();
}

// Another program's clipboard: each target with its own bytes, served as asked.
// `asked` notes every target that a reader fetched.
struct Offer {
  std::vector<std::pair<std::string, std::string>> targets;  // type, bytes
  std::vector<std::string> asked;
};

void put_on_clipboard(GtkClipboard* cb, const std::shared_ptr<Offer>& offer) {
  std::vector<GtkTargetEntry> entries;
  for (guint i = 0; i < offer->targets.size(); ++i)
    entries.push_back({const_cast<gchar*>(offer->targets[i].first.c_str()), 0, i});
  auto* held = new std::shared_ptr<Offer>(offer);
  const bool owned = gtk_clipboard_set_with_data(
      cb, entries.data(), guint(entries.size()),
      [](GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
        Offer& o = **static_cast<std::shared_ptr<Offer>*>(user);
        const auto& [type, bytes] = o.targets[info];
        o.asked.push_back(type);
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                               reinterpret_cast<const guchar*>(bytes.data()), gint(bytes.size()));
      },
      [](GtkClipboard*, gpointer user) { delete static_cast<std::shared_ptr<Offer>*>(user); }, held);
  ASSERT_TRUE(owned);
}

std::string make_tiff(int w, int h) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pixbuf, 0x20a0e0ff);
  gchar* buffer = nullptr;
  gsize length = 0;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "tiff", nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string out = saved ? std::string(buffer, length) : std::string();
  g_free(buffer);
  return out;
}

// A valid PNG of side × side pixels of zero, made row by row so that the test
// itself never holds the decoded size. Colour type 6 (RGBA), 2 (RGB) or 0
// (grey), at the given bits per channel.
std::string make_large_png(std::uint32_t side, char colour_type = 6, int bits = 8) {
  std::string out = "\x89PNG\r\n\x1a\n";
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(v >> shift));
  };
  auto chunk = [&](const char* type, const std::string& data) {
    be32(out, std::uint32_t(data.size()));
    std::string body = type + data;
    out += body;
    be32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  std::string ihdr;
  be32(ihdr, side);
  be32(ihdr, side);
  ihdr += std::string{char(bits), colour_type, 0, 0, 0};
  chunk("IHDR", ihdr);

  const std::size_t channels = colour_type == 6 ? 4 : colour_type == 2 ? 3 : 1;
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  std::vector<Bytef> row(1 + (std::size_t(side) * channels * bits + 7) / 8, 0);  // filter byte, then the pixels
  std::string idat;
  std::vector<Bytef> buf(1 << 16);
  for (std::uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : uInt(row.size());
    do {
      z.next_out = buf.data();
      z.avail_out = uInt(buf.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", "");
  return out;
}

const std::set<std::string> PICTURE_TYPES = {"image/tiff", "image/png",  "image/jpeg",
                                             "image/gif",  "image/bmp", "image/webp"};

constexpr const char* XPM = "/* XPM */\nstatic char *dot[] = {\n\"2 2 2 1\",\n\"  c #FF0000\",\n"
                            "\". c #0000FF\",\n\" .\",\n\". \"};\n";
constexpr const char* SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                            "<rect width=\"8\" height=\"8\" fill=\"red\"/></svg>";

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
  test::RecordingEvents events;
  lib.services.events = &events;
  auto link = paste(lib.services, "paste-7");
  lib.services.events = nullptr;
  ASSERT_TRUE(link.ok()) << link.error().text;
  ASSERT_EQ(link->added.size(), 1u);
  EXPECT_EQ(link->added[0].source_url, server.url("/clip.png"));
  // The page shows the download from the first event, which names the link
  // before the server answers; every event carries the page's token.
  const auto seen = events.events();
  ASSERT_GE(seen.size(), 2u);
  Json first = Json::object();
  first["done"] = 0;
  first["total"] = nullptr;
  first["token"] = "paste-7";
  first["url"] = server.url("/clip.png");
  EXPECT_EQ(seen.front().first, "link-progress");
  EXPECT_EQ(seen.front().second, first);
  for (const auto& [name, payload] : seen) {
    EXPECT_EQ(name, "link-progress");
    EXPECT_EQ(payload["token"], Json("paste-7"));
    EXPECT_EQ(payload["url"], Json(server.url("/clip.png")));
  }
  EXPECT_EQ(seen.back().second["done"], Json(png.body.size()));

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

TEST(ClipboardUnderX, APictureIsTakenOnlyFromTheSixTypesAndOnlyWhenOurDecoderReadsIt) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  const std::string png = test::make_png(6, 4, 2);
  const std::string tiff = make_tiff(5, 3);
  ASSERT_FALSE(tiff.empty());
  std::string truncated = test::make_png(64, 48, 7);
  truncated.resize(truncated.size() * 2 / 3);

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> targets;
    std::optional<std::pair<int, int>> size;  // none: no picture
  } cases[] = {
      {"a PNG", {{"image/png", png}}, std::pair{6, 4}},
      {"a JPEG", {{"image/jpeg", test::make_jpeg(3, 7)}}, std::pair{3, 7}},
      {"TIFF only", {{"image/tiff", tiff}}, std::pair{5, 3}},
      {"TIFF before PNG", {{"image/png", png}, {"image/tiff", tiff}}, std::pair{5, 3}},
      {"XPM under its own type", {{"image/x-xpixmap", XPM}}, std::nullopt},
      {"SVG under its own type", {{"image/svg+xml", SVG}}, std::nullopt},
      {"XPM text offered as PNG", {{"image/png", XPM}}, std::nullopt},
      {"SVG offered as PNG", {{"image/png", SVG}}, std::nullopt},
      {"XPM text offered as BMP", {{"image/bmp", XPM}}, std::nullopt},
      {"a PNG offered as TIFF", {{"image/tiff", png}}, std::nullopt},
      {"a truncated PNG", {{"image/png", truncated}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempLibrary lib;
    auto clipboard_service = platform::make_clipboard();
    lib.services.clipboard = clipboard_service.get();
    auto offer = std::make_shared<Offer>(Offer{c.targets, {}});
    put_on_clipboard(cb, offer);
    auto pasted = paste(lib.services);
    for (const auto& type : offer->asked) EXPECT_TRUE(PICTURE_TYPES.count(type)) << type << " was fetched";
    if (c.size) {
      if (!pasted.ok() || pasted->added.size() != 1u) {
        ADD_FAILURE() << (pasted.ok() ? "no save added" : pasted.error().text);
        continue;
      }
      EXPECT_EQ(pasted->added[0].title, "Pasted image");
      EXPECT_EQ(pasted->added[0].ext, "png");
      EXPECT_EQ(pasted->added[0].width, c.size->first);
      EXPECT_EQ(pasted->added[0].height, c.size->second);
    } else {
      EXPECT_FALSE(pasted.ok()) << "added " << pasted->added.size() << ", failed " << pasted->failed.size();
      if (!pasted.ok()) {
        EXPECT_EQ(pasted.error().text, "there is no image on the clipboard");
      }
      EXPECT_EQ(testing::saves_in(*lib.state), 0);
    }
  }
}

// Only a "file:" address with no host or "localhost" names a file here: one on
// another host must not import the local file that has the same path.
TEST(ClipboardUnderX, CopiedFilesOnAnotherHostAreNotTakenForLocalOnes) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  testing::TempLibrary files;
  const std::string here = (files.root() / "here.png").string(), there = (files.root() / "there.png").string();
  std::ofstream(here, std::ios::binary) << test::make_png(4, 4, 11);
  std::ofstream(there, std::ios::binary) << test::make_png(5, 5, 12);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> targets;
    std::vector<std::string> titles;  // none: nothing pasted
  } cases[] = {
      {"a URI list of another host", {{"text/uri-list", "file://otherhost" + there + "\r\n"}}, {}},
      {"a URI list of this host and another",
       {{"text/uri-list", "file://localhost" + here + "\r\nfile://otherhost" + there + "\r\n"}},
       {"here"}},
      {"GNOME's list of another host", {{"x-special/gnome-copied-files", "copy\nfile://otherhost" + there}}, {}},
      {"GNOME's list of this host and another",
       {{"x-special/gnome-copied-files", "copy\nfile://otherhost" + there + "\nfile://" + here}},
       {"here"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempLibrary lib;
    auto clipboard_service = platform::make_clipboard();
    lib.services.clipboard = clipboard_service.get();
    put_on_clipboard(cb, std::make_shared<Offer>(Offer{c.targets, {}}));
    auto pasted = paste(lib.services);
    if (c.titles.empty()) {
      ASSERT_FALSE(pasted.ok()) << "added " << pasted->added.size();
      EXPECT_EQ(pasted.error().text, "there is no image on the clipboard");
      EXPECT_EQ(testing::saves_in(*lib.state), 0);
      continue;
    }
    ASSERT_TRUE(pasted.ok()) << pasted.error().text;
    std::vector<std::string> titles;
    for (const auto& added : pasted->added) titles.push_back(added.title);
    EXPECT_EQ(titles, c.titles);
    EXPECT_TRUE(pasted->failed.empty());
  }
}

// The limit counts the picture as the 8-bit RGBA it becomes, not in its own
// channels: an RGB or a 1-bit picture under the limit as it is coded grows
// past it once made RGBA, and is refused before any pixel is decoded.
TEST(ClipboardUnderX, APictureOverTheDecodedSizeLimitIsRefusedBeforeItsPixelsAreMade) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  struct Case {
    const char* name;
    std::uint32_t side;
    char colour_type;
    int bits;
  } cases[] = {
      // 12,000 × 12,000 × 4 bytes is 576,000,000: over 512 MiB once decoded.
      {"RGBA", 12000, 6, 8},
      // 432,000,000 bytes as RGB, under the limit; 576,000,000 as RGBA.
      {"RGB", 12000, 2, 8},
      // 400,000,000 grey bytes from a file of a few hundred kB; 1.6 GB as RGBA.
      {"1-bit grey", 20000, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto offer = std::make_shared<Offer>(Offer{{{"image/png", make_large_png(c.side, c.colour_type, c.bits)}}, {}});
    testing::TempLibrary lib;
    auto clipboard_service = platform::make_clipboard();
    lib.services.clipboard = clipboard_service.get();
    put_on_clipboard(cb, offer);

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    auto pasted = paste(lib.services);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    ASSERT_FALSE(pasted.ok()) << "added " << pasted->added.size() << ", failed "
                              << (pasted->failed.empty() ? "" : pasted->failed[0]);
    EXPECT_EQ(pasted.error().text, "there is no image on the clipboard");
    EXPECT_EQ(testing::saves_in(*lib.state), 0);
    // Peak memory of the whole process (KiB): the pixels were never made.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024);
  }
}

// The whole transfer comes in one piece: one over the limit is refused before
// it is copied, and the next picture type offered is taken instead.
TEST(ClipboardUnderX, ATransferOverTheLimitIsRefusedAndTheNextTypeTaken) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  const std::string big = test::make_png(300, 300, 4), small = test::make_jpeg(3, 7);
  ASSERT_LT(small.size(), big.size() / 2);
  platform::ClipboardLimits limits;
  limits.max_transfer_bytes = big.size() - 1;

  auto offer = std::make_shared<Offer>(Offer{{{"image/png", big}, {"image/jpeg", small}}, {}});
  testing::TempLibrary lib;
  auto clipboard_service = platform::make_clipboard(limits);
  lib.services.clipboard = clipboard_service.get();
  put_on_clipboard(cb, offer);
  auto pasted = paste(lib.services);
  ASSERT_TRUE(pasted.ok()) << pasted.error().text;
  ASSERT_EQ(pasted->added.size(), 1u);
  EXPECT_EQ(pasted->added[0].width, 3);
  EXPECT_EQ(pasted->added[0].height, 7);

  put_on_clipboard(cb, std::make_shared<Offer>(Offer{{{"image/png", big}}, {}}));
  auto refused = paste(lib.services);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "there is no image on the clipboard");

  // Text too: a copied text over the limit is no link.
  gtk_clipboard_set_text(cb, ("https://example.invalid/" + std::string(big.size(), 'a')).c_str(), -1);
  std::future<bool> read = std::async(std::launch::async, [&] { return clipboard_service->read_text().ok(); });
  while (read.wait_for(2ms) != std::future_status::ready)
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  EXPECT_FALSE(read.get());
}

// Another program that holds the clipboard and never answers (a sender that
// stalls or trickles its bytes) keeps a paste waiting only up to the limit.
TEST(ClipboardUnderX, AnOwnerThatNeverAnswersHoldsThePasteOnlyUpToTheTimeLimit) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  gchar* argv[] = {const_cast<gchar*>(SILENT_CLIPBOARD_OWNER), nullptr};
  GPid owner = 0;
  gint out = -1;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &owner,
                                       nullptr, &out, nullptr, &error))
      << (error ? error->message : "");
  struct Stop {
    GPid pid;
    ~Stop() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } stop{owner};
  char line[16] = {};
  ASSERT_GT(::read(out, line, sizeof line - 1), 0);
  ::close(out);
  ASSERT_EQ(std::string(line), "ready\n");

  platform::ClipboardLimits limits;
  limits.owner_wait = 300ms;
  testing::TempLibrary lib;
  auto clipboard_service = platform::make_clipboard(limits);
  lib.services.clipboard = clipboard_service.get();
  const auto start = std::chrono::steady_clock::now();
  auto pasted = paste(lib.services);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(pasted.ok());
  // The paste ends at the first read given up on (the picture and the text
  // would wait as long again each), and says why.
  EXPECT_EQ(pasted.error().text, "The native clipboard is not accessible due to being held by another party.");
  // Without a limit the first read alone waits 30 s for GTK's own give-up.
  EXPECT_LT(waited, 10s);
}

}  // namespace
}  // namespace zelvo
