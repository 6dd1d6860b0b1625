/*
 * Tests the drag commands and how an import is tied to the workspace it was asked in. Each test
 * calls the commands through its own CommandTable, the way the shell does, with
 * call_with_main_loop. A drag is modelled by FakeDrag, whose read answers with whatever contents
 * the test last set. Some tests fill those contents by hand; others build them from raw typed drag
 * targets with read_drag_offer. The fixture puts the runtime and the drag into the temporary
 * library's services before it registers the link commands, so a handler can reach both.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "commands/imports/import_commands.h"
#include "commands/imports/import_image.h"
#include "commands/links/command_harness.h"
#include "commands/links/link_fixtures.h"
#include "core/runtime.h"
#include "platform/drag_pasteboard.h"
#include "platform/linux/drag_offer.h"
#include "support/temp_library.h"

namespace zelvo {
// Registration functions the tests run on their own table. Only the last test needs the workspace
// commands, so only it registers them.
void register_link_commands(CommandTable& table);
void register_workspace_commands(CommandTable& table);

namespace {

// Answers each read at once, inside read itself and on the calling thread, with the contents as
// they stand. Every call therefore sees the same drag until a test changes it.
class FakeDrag : public platform::DragPasteboard {
 public:
  void read(Reply reply) override { reply(contents); }
  // Set by each test before its first call. A read never changes it, so one drag can be imported
  // twice in a row.
  DragContents contents;
};

// Copies a string's bytes into the byte vector that drag targets and DragImage hold. No terminator
// is added, so binary PNG output passes through unchanged.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class DragCommands : public ::testing::Test {
 protected:
  // The handlers reach the runtime and the pasteboard only through services, so both must be set
  // before any call. One test later clears services.drag to see how the commands behave without a
  // pasteboard.
  void SetUp() override {
    lib.services.runtime = &runtime;
    lib.services.drag = &drag;
    register_link_commands(table);
  }
  // With the default empty object, import_drag_image runs with no collectionId at all, which the
  // later cases show is accepted.
  Answer call(const char* cmd, Json args = Json::object()) {
    return test::call_with_main_loop(table, lib.services, Call{cmd, std::move(args)});
  }
  testing::TempLibrary lib;
  Runtime runtime;
  FakeDrag drag;
  CommandTable table;
};

TEST_F(DragCommands, ABrowserDragAnswersTheLinkOfItsLargestPicture) {
  // The srcset's 3x entry, l.jpg, becomes the answered url, ahead of the _NETSCAPE_URL page. data
  // is true because picture bytes are present, yet no preview is given when a link was found.
  drag.contents = read_drag_offer({
      {"text/html", bytes(R"(<img srcset="https://h.com/s.jpg 1x, https://h.com/m.jpg 2x, https://h.com/l.jpg 3x">)")},
      {"image/png", bytes(test::make_png(8, 8))},
      {"_NETSCAPE_URL", bytes("https://h.com/page\nPage")},
  });
  Answer a = call("drag_source");
  ASSERT_TRUE(a.ok()) << a.error().text;
  EXPECT_EQ(a->dump(), R"({"url":"https://h.com/l.jpg","data":true,"preview":null})");
}

TEST_F(DragCommands, PictureBytesAloneGiveAPreviewAndImportAsDroppedImage) {
  drag.contents.image = DragImage{bytes(test::make_png(50, 40)), "tiff"};  // the extension as the drag named it
  // With bytes but no link, the answer has no url, data is true, and the preview is a JPEG data
  // URL; rfind at 0 tests that prefix.
  Answer source = call("drag_source");
  ASSERT_TRUE(source.ok()) << source.error().text;
  EXPECT_EQ((*source)["url"], nullptr);
  EXPECT_EQ((*source)["data"], true);
  ASSERT_TRUE((*source)["preview"].is_string());
  EXPECT_EQ((*source)["preview"].get<std::string>().rfind("data:image/jpeg;base64,", 0), 0u);

  // The import keeps the extension the drag named ("tiff") even though the bytes are PNG. It has
  // no source URL and takes the "Dropped image" title.
  Answer imported = call("import_drag_image", Json{{"collectionId", nullptr}});
  ASSERT_TRUE(imported.ok()) << imported.error().text;
  ASSERT_EQ((*imported)["added"].size(), 1u) << imported->dump();
  EXPECT_EQ((*imported)["added"][0]["title"], "Dropped image");
  EXPECT_EQ((*imported)["added"][0]["ext"], "tiff");
  EXPECT_EQ((*imported)["added"][0]["sourceUrl"], "");

  // The same bytes imported again add nothing. The first item's id is listed under duplicates.
  Answer again = call("import_drag_image");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)["duplicates"], Json::array({(*imported)["added"][0]["id"]}));
}

TEST_F(DragCommands, TextThatIsNoLinkCarriesNothing) {
  drag.contents.text = "just some words";
  // Text with no link yields neither url nor data. The import then fails as a whole call, not
  // inside its result.
  Answer source = call("drag_source");
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(source->dump(), R"({"url":null,"data":false,"preview":null})");
  Answer imported = call("import_drag_image");
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error().text, "the dragged item has no image");
}

TEST_F(DragCommands, BytesThatAreNoPictureFailInsideTheResult) {
  drag.contents.image = DragImage{bytes("not a picture"), "png"};
  // Bytes that only claim to be PNG still count as data, but get no preview. The import succeeds
  // as a call and lists the decode failure under failed.
  Answer source = call("drag_source");
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(source->dump(), R"({"url":null,"data":true,"preview":null})");
  Answer imported = call("import_drag_image", Json{{"collectionId", 7}});
  ASSERT_TRUE(imported.ok()) << imported.error().text;
  EXPECT_EQ((*imported)["failed"], Json::array({"The image format could not be determined"}));
}

TEST_F(DragCommands, WithoutADragPasteboardTheChannelCloses) {
  // Without a pasteboard, drag_source fails with the channel text. Argument parsing still runs
  // first, so a string collectionId fails with the usual invalid-args prefix.
  lib.services.drag = nullptr;
  Answer a = call("drag_source");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text, "receiving on a closed channel");
  Answer bad = call("import_drag_image", Json{{"collectionId", "x"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text.rfind("invalid args `collectionId` for command `import_drag_image`: ", 0), 0u);
}

// An import belongs to the workspace it was asked in. A switch asked after the
// import's call may still run before the import's work begins: a large paste's
// bytes are still being read, the pool is busy, a drop's bytes are still
// coming from the other program. Such an import stores nothing, in either
// workspace.
TEST_F(DragCommands, AnImportAskedBeforeASwitchThatRanFirstStoresNothing) {
  // The import commands provide import_bytes and import_paths; the workspace commands provide
  // create_library and switch_library.
  register_import_commands(table);
  register_workspace_commands(table);
  // `c` as the page's bridge stamps it: `seq` in the order calls arrive.
  auto arrived = [&](Call c, std::uint64_t seq) {
    // The seq is stamped by hand, so a call can run after one with a higher seq. This is how an
    // import whose work starts late looks when it runs.
    c.seq = seq;
    return test::call_with_main_loop(table, lib.services, std::move(c));
  };
  // One PNG serves as the drag bytes, the pasted bytes and a file on disk, so all three cases
  // import the same picture.
  const std::string png = test::make_png(24, 16, 5);
  drag.contents.image = DragImage{bytes(png), "png"};
  const auto file = lib.root() / "dropped.png";
  std::ofstream(file, std::ios::binary) << png;
  // The workspace current at the start. Each case returns to it.
  const std::string home = (*lock_registry(*lib.state))->current;
  std::uint64_t seq = 0;
  const Answer made = arrived(Call{"create_library", {{"name", "Other"}}}, ++seq);
  ASSERT_TRUE(made.ok()) << made.error().text;
  // create_library answers the new workspace's id as a string, which switch_library then takes.
  const std::string other = made->get<std::string>();
  const std::string switched = WORKSPACE_SWITCHED_TEXT;

  struct Case {
    const char* what;
    Call call;
    std::string failed;
  } cases[] = {
      {"a paste of picture bytes", Call{"import_bytes", Json(nullptr), true, png, {{"x-ext", "png"}}}, switched},
      {"a drop of picture bytes", Call{"import_drag_image", Json::object()}, switched},
      {"a dropped file", Call{"import_paths", {{"paths", {file.string()}}}}, "1 file: " + switched},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The import's seq is taken first. The switch is then sent with a higher seq and runs, and the
    // import runs after it with the lower seq, as if it had been asked before the switch.
    const std::uint64_t asked = ++seq;
    ASSERT_TRUE(arrived(Call{"switch_library", {{"id", other}}}, ++seq).ok());
    const Answer a = arrived(std::move(c.call), asked);
    ASSERT_TRUE(a.ok()) << a.error().text;
    EXPECT_EQ((*a)["added"], Json::array());
    // The refusal is a single failed entry. For import_paths it is prefixed with the file count,
    // "1 file: ".
    EXPECT_EQ((*a)["failed"], Json::array({c.failed}));
    EXPECT_EQ(testing::saves_in(*lib.state), 0) << "landed in the workspace switched to";
    // Switching back home before the next case makes every case start from the same workspace. It
    // also shows that home received nothing either.
    ASSERT_TRUE(arrived(Call{"switch_library", {{"id", home}}}, ++seq).ok());
    EXPECT_EQ(testing::saves_in(*lib.state), 0);
  }

  // Asked after the switch, the same import is stored where the page now is.
  const Answer after = arrived(Call{"import_drag_image", Json::object()}, ++seq);
  // This import's seq is above every switch, so it is stored where the page now is and gives the
  // one save.
  ASSERT_TRUE(after.ok()) << after.error().text;
  EXPECT_EQ((*after)["added"].size(), 1u) << after->dump();
  EXPECT_EQ(testing::saves_in(*lib.state), 1);
}

}  // namespace
}  // namespace zelvo
