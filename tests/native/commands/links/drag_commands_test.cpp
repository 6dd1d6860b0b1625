#include <gtest/gtest.h>

#include "commands/links/command_harness.h"
#include "commands/links/link_fixtures.h"
#include "core/runtime.h"
#include "platform/drag_pasteboard.h"
#include "platform/linux/drag_offer.h"
#include "support/temp_library.h"

namespace zelvo {
void register_link_commands(CommandTable& table);

namespace {

class FakeDrag : public platform::DragPasteboard {
 public:
  void read(Reply reply) override { reply(contents); }
  DragContents contents;
};

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class DragCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.services.runtime = &runtime;
    lib.services.drag = &drag;
    register_link_commands(table);
  }
  Answer call(const char* cmd, Json args = Json::object()) {
    return test::call_with_main_loop(table, lib.services, Call{cmd, std::move(args)});
  }
  testing::TempLibrary lib;
  Runtime runtime;
  FakeDrag drag;
  CommandTable table;
};

TEST_F(DragCommands, ABrowserDragAnswersTheLinkOfItsLargestPicture) {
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
  Answer source = call("drag_source");
  ASSERT_TRUE(source.ok()) << source.error().text;
  EXPECT_EQ((*source)["url"], nullptr);
  EXPECT_EQ((*source)["data"], true);
  ASSERT_TRUE((*source)["preview"].is_string());
  EXPECT_EQ((*source)["preview"].get<std::string>().rfind("data:image/jpeg;base64,", 0), 0u);

  Answer imported = call("import_drag_image", Json{{"collectionId", nullptr}});
  ASSERT_TRUE(imported.ok()) << imported.error().text;
  ASSERT_EQ((*imported)["added"].size(), 1u) << imported->dump();
  EXPECT_EQ((*imported)["added"][0]["title"], "Dropped image");
  EXPECT_EQ((*imported)["added"][0]["ext"], "tiff");
  EXPECT_EQ((*imported)["added"][0]["sourceUrl"], "");

  Answer again = call("import_drag_image");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)["duplicates"], Json::array({(*imported)["added"][0]["id"]}));
}

TEST_F(DragCommands, TextThatIsNoLinkCarriesNothing) {
  drag.contents.text = "just some words";
  Answer source = call("drag_source");
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(source->dump(), R"({"url":null,"data":false,"preview":null})");
  Answer imported = call("import_drag_image");
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error().text, "the dragged item has no image");
}

TEST_F(DragCommands, BytesThatAreNoPictureFailInsideTheResult) {
  drag.contents.image = DragImage{bytes("not a picture"), "png"};
  Answer source = call("drag_source");
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(source->dump(), R"({"url":null,"data":true,"preview":null})");
  Answer imported = call("import_drag_image", Json{{"collectionId", 7}});
  ASSERT_TRUE(imported.ok()) << imported.error().text;
  EXPECT_EQ((*imported)["failed"], Json::array({"The image format could not be determined"}));
}

TEST_F(DragCommands, WithoutADragPasteboardTheChannelCloses) {
  lib.services.drag = nullptr;
  Answer a = call("drag_source");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text, "receiving on a closed channel");
  Answer bad = call("import_drag_image", Json{{"collectionId", "x"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text.rfind("invalid args `collectionId` for command `import_drag_image`: ", 0), 0u);
}

}  // namespace
}  // namespace zelvo
