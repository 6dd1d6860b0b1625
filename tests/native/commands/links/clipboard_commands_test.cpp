/*
 * Tests the paste_clipboard and clipboard_link commands against a fake clipboard and a temporary
 * library. Each test sets what the fake clipboard holds, runs a command through the command table
 * with a main loop, and checks the JSON answer, the recorded events and the stored saves. The
 * fixture puts the runtime, clipboard and event recorder into the library's services before
 * registering the link commands. Cases cover which clipboard content wins, link download progress,
 * a workspace switch during the read, unusable content and which text clipboard_link offers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>

#include "commands/imports/import_image.h"
#include "commands/links/clipboard_import.h"
#include "commands/links/command_harness.h"
#include "commands/links/link_fixtures.h"
#include "core/runtime.h"
#include "platform/clipboard.h"
#include "support/temp_library.h"
#include "web/http_test_server.h"

namespace zelvo {
// Declared here so SetUp can fill the fixture's table with the link commands.
void register_link_commands(CommandTable& table);

namespace {

using platform::ClipboardImageData;
using platform::ClipboardResult;
using platform::RgbaImage;

// A clipboard holding what the test put there.
class FakeClipboard : public platform::Clipboard {
 public:
  // Writes succeed and are dropped; only the read paths matter to these tests.
  ClipboardResult<Unit> write_text(std::string_view) override { return Unit{}; }
  ClipboardResult<Unit> write_image(const RgbaImage&) override { return Unit{}; }
  // Every read first runs the pending on_read hook, so a test can change state at the moment the
  // command reads the clipboard.
  ClipboardResult<std::string> read_text() override {
    reading();
    // An unset text answers ContentNotAvailable, as an empty clipboard would.
    if (!text) return ClipboardError{ClipboardErrorKind::ContentNotAvailable, {}};
    return *text;
  }
  ClipboardResult<std::vector<std::filesystem::path>> read_file_uris() override {
    reading();
    // The file list is returned as it stands; an empty list is not an error.
    return files;
  }
  ClipboardResult<ClipboardImageData> read_image_data() override {
    reading();
    if (!image) return ClipboardError{ClipboardErrorKind::ContentNotAvailable, {}};
    return *image;
  }
  std::optional<std::string> text;
  std::vector<std::filesystem::path> files;
  std::optional<ClipboardImageData> image;
  // Runs once, at the next read: what happens while the owner is answering.
  std::function<void()> on_read;

 private:
  void reading() {
    // std::exchange clears on_read before running it, so the hook fires only once even when a
    // paste reads several kinds of content.
    if (auto run = std::exchange(on_read, nullptr)) run();
  }
};

// Builds a w×h opaque RGBA buffer with varied red and green bytes; the size is computed in size_t.
// For 4×4 it holds 64 bytes, and the pixel at byte 4 gets red 12 and green 0.
media::PixelBuffer checker(std::uint32_t w, std::uint32_t h) {
  media::PixelBuffer img{w, h, 4, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::size_t i = 0; i < img.data.size(); i += 4) {
    img.data[i] = std::uint8_t(i * 3);
    img.data[i + 1] = std::uint8_t(i / 7);
    img.data[i + 2] = 90;
    img.data[i + 3] = 255;
  }
  return img;
}

// Offers encoded PNG bytes under the image/png type rather than raw pixels.
ClipboardImageData png_on_clipboard(std::uint32_t w, std::uint32_t h) {
  const std::string png = test::make_png(w, h, 4);
  return {"image/png", {png.begin(), png.end()}};
}

// A picture at /copied-link.png.
void serve_copied_link(test::HttpTestServer& server) {
  test::HttpTestServer::Response png;
  png.headers = {{"Content-Type", "image/png"}};
  png.body = test::make_png(6, 6, 5);
  server.route("/copied-link.png", png);
}

class ClipboardCommands : public ::testing::Test {
 protected:
  // The services point at fixture members, which live as long as each test's calls.
  void SetUp() override {
    lib.services.runtime = &runtime;
    lib.services.clipboard = &clipboard;
    lib.services.events = &events;
    register_link_commands(table);
  }
  // Arguments default to an empty JSON object.
  Answer call(const char* cmd, Json args = Json::object()) {
    return test::call_with_main_loop(table, lib.services, Call{cmd, std::move(args)});
  }
  testing::TempLibrary lib;
  Runtime runtime;
  FakeClipboard clipboard;
  test::RecordingEvents events;
  CommandTable table;
};

// With a file, a picture and a link all on offer, the first paste imports only the file, titled
// from its name without the extension.
TEST_F(ClipboardCommands, FilesComeFirstThenThePictureThenALink) {
  const auto file = lib.root() / "copied.png";
  std::ofstream(file, std::ios::binary) << test::make_png(9, 9, 3);
  clipboard.files = {file};
  clipboard.image = png_on_clipboard(4, 4);
  clipboard.text = "https://example.invalid/x.png";
  Answer files = call("paste_clipboard");
  ASSERT_TRUE(files.ok()) << files.error().text;
  ASSERT_EQ((*files)["added"].size(), 1u) << files->dump();
  EXPECT_EQ((*files)["added"][0]["title"], "copied");
  EXPECT_FALSE(events.events().empty());  // the batch import reports progress

  // With the file gone, the picture wins over the link and gets the fixed title and no source URL.
  clipboard.files.clear();
  Answer picture = call("paste_clipboard", Json{{"collectionId", nullptr}});
  ASSERT_TRUE(picture.ok()) << picture.error().text;
  ASSERT_EQ((*picture)["added"].size(), 1u) << picture->dump();
  EXPECT_EQ((*picture)["added"][0]["title"], "Pasted image");
  EXPECT_EQ((*picture)["added"][0]["ext"], "png");
  EXPECT_EQ((*picture)["added"][0]["sourceUrl"], "");
  Answer twice = call("paste_clipboard");
  ASSERT_TRUE(twice.ok());
  // Pasting the same picture again stores nothing and names the earlier save under duplicates.
  EXPECT_EQ((*twice)["duplicates"], Json::array({(*picture)["added"][0]["id"]}));
}

// The page shows a pasted link's download from its first event, which names
// the link before the server answers; each event carries the call's token.
TEST_F(ClipboardCommands, ACopiedLinkIsImportedWithItsProgressEvents) {
  test::HttpTestServer server;
  serve_copied_link(server);
  const std::string link = server.url("/copied-link.png");
  // The blanks around the link are trimmed before it is downloaded.
  clipboard.text = "   " + link + "  ";
  Answer a = call("paste_clipboard", Json{{"collectionId", nullptr}, {"token", "link-3"}});
  ASSERT_TRUE(a.ok()) << a.error().text;
  ASSERT_EQ((*a)["added"].size(), 1u) << a->dump();
  EXPECT_EQ((*a)["added"][0]["sourceUrl"], link);
  // The title comes from the link's file name, with the hyphen turned into a space.
  EXPECT_EQ((*a)["added"][0]["title"], "copied link");
  const auto seen = events.events();
  ASSERT_GE(seen.size(), 2u);
  // The first event has done 0 and a null total, since it is sent before the server answers.
  EXPECT_EQ(seen.front().second, (Json{{"done", 0}, {"total", nullptr}, {"token", "link-3"}, {"url", link}}));
  for (const auto& [name, payload] : seen) {
    EXPECT_EQ(name, "link-progress");
    EXPECT_EQ(payload["token"], "link-3");
    EXPECT_EQ(payload["url"], link);
  }
  // By the last event the total is known.
  EXPECT_TRUE(seen.back().second["total"].is_number());
}

// A paste belongs to the workspace it began in: a switch while the clipboard's
// owner is still answering stores nothing, there or in the other workspace.
TEST_F(ClipboardCommands, AWorkspaceSwitchWhileTheClipboardIsReadStoresNothing) {
  test::HttpTestServer server;
  serve_copied_link(server);
  const auto file = lib.root() / "copied.png";
  std::ofstream(file, std::ios::binary) << test::make_png(9, 9, 3);
  const auto home = lib.library_dir();
  const auto other = lib.root() / "other";
  const std::string switched = WORKSPACE_SWITCHED_TEXT;
  struct Case {
    const char* what;
    std::function<void()> offer;
    std::string failed;
  } cases[] = {
      {"a file", [&] { clipboard.files = {file}; }, "1 file: " + switched},
      {"a picture", [&] { clipboard.image = png_on_clipboard(4, 4); }, switched},
      {"a link", [&] { clipboard.text = server.url("/copied-link.png"); }, switched},
  };
  for (const Case& c : cases) {
    clipboard.files.clear();
    clipboard.image.reset();
    clipboard.text.reset();
    c.offer();
    // The hook switches to the other library while the command is reading the clipboard, after it
    // began in home.
    clipboard.on_read = [&] { testing::put_library(*lib.state, other); };
    Answer a = call("paste_clipboard");
    ASSERT_TRUE(a.ok()) << c.what << ": " << a.error().text;
    EXPECT_EQ((*a)["added"], Json::array()) << c.what;
    EXPECT_EQ((*a)["failed"], Json::array({c.failed})) << c.what;
    EXPECT_EQ(testing::saves_in(*lib.state), 0) << c.what << " landed in the workspace switched to";
    // Switches back to check that the starting workspace received nothing either.
    testing::put_library(*lib.state, home);
    EXPECT_EQ(testing::saves_in(*lib.state), 0) << c.what;
  }
}

TEST_F(ClipboardCommands, NothingUsableIsNoImage) {
  for (std::optional<std::string> text : {std::optional<std::string>(), std::optional<std::string>("plain words"),
                                          std::optional<std::string>("HTTPS://example.com/a.png")}) {
    clipboard.text = text;
    Answer a = call("paste_clipboard");
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().text, "there is no image on the clipboard");
  }
  media::PixelBuffer short_pixels = checker(4, 4);
  // 4×4 RGBA needs 64 bytes; 63 cannot fill the pixels, so encoding reports the image as damaged.
  short_pixels.data.resize(4 * 4 * 4 - 1);
  auto damaged = pasted_picture_png(short_pixels);
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error().text, "the clipboard image is damaged");
  ASSERT_TRUE(pasted_picture_png(checker(4, 4)).ok());

  // With no clipboard service the command fails with the platform's unsupported-clipboard message.
  lib.services.clipboard = nullptr;
  Answer none = call("paste_clipboard");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text, "The selected clipboard is not supported with the current system configuration.");
}

TEST_F(ClipboardCommands, ClipboardLinkOffersOnlyNewWebLinks) {
  const std::string link = "https://example.com/photo";
  // Leading and trailing white space, including newline and tab, is trimmed before the link is
  // offered.
  clipboard.text = "\n  " + link + " \t";
  Answer offered = call("clipboard_link");
  ASSERT_TRUE(offered.ok()) << offered.error().text;
  EXPECT_EQ(*offered, Json(link));

  testing::ItemRow row;
  row.source_url = link;
  const std::string id = lib.insert_item(row);
  // Once a save has this source URL, the link is no longer offered and the answer is null.
  EXPECT_EQ(*call("clipboard_link"), Json(nullptr));

  {
    auto db = lock_db(*lib.state);
    ASSERT_TRUE(db.ok());
    // Marks the save deleted directly in the database, to show that deleted saves do not count.
    ASSERT_TRUE(db->conn().exec(("UPDATE items SET deleted_at = 1 WHERE id = '" + id + "'").c_str()).ok());
  }
  EXPECT_EQ(*call("clipboard_link"), Json(link));  // a save in the Trash does not hide it

  struct Case {
    std::optional<std::string> text;
  } cases[] = {{std::nullopt}, {"https://exa mple.com"}, {"example.com"},
               {"https://example.com/" + std::string(2049 - 20, 'a')}};
  for (const Case& c : cases) {
    clipboard.text = c.text;
    Answer a = call("clipboard_link");
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a, Json(nullptr)) << c.text.value_or("(none)").substr(0, 40);
  }
  clipboard.text = "https://example.com/" + std::string(2048 - 20, 'a');
  EXPECT_TRUE(call("clipboard_link")->is_string());
}

TEST_F(ClipboardCommands, ClipboardLinkNeedsTheLibrary) {
  // Emptying the library slot makes the command fail with the state-management error text.
  lib.slot.set(nullptr);
  Answer a = call("clipboard_link");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text,
            "state not managed for field `state` on command `clipboard_link`. You must call `.manage()` before using "
            "this command");
}

}  // namespace
}  // namespace zelvo
