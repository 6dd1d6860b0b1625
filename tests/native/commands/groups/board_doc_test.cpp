/*
 * Tests the board document and sticker commands through the group fixture's ok and fails helpers,
 * on one fresh board per test. A document is stored byte for byte once it parses as a single JSON
 * list, and every other text fails with one message. Writes carry sequence numbers from next_seq,
 * and an older one that arrives after a newer one for the same board is dropped without an error.
 * Stickers are cut to the first two and stored as compact JSON.
 */
#include <gtest/gtest.h>

#include "group_fixture.h"

namespace zelvo::testing {
namespace {

class BoardDocTest : public GroupTest {
 protected:
  void SetUp() override { board = ok("create_board", {{"name", "Wall"}}); }
  Json board;
};

TEST_F(BoardDocTest, StoresTheDocumentTextExactlyAsSent) {
  EXPECT_EQ(ok("board_doc", {{"id", board}}), "[]");
  const std::string doc = "  [ {\"t\": \"note\",  \"text\": \"h\\u00e9\"} ,\n 1 ]\t";
  EXPECT_TRUE(ok("save_board_doc", {{"id", board}, {"doc", doc}}).is_null());
  EXPECT_EQ(ok("board_doc", {{"id", board}}), doc);
  EXPECT_TRUE(ok("save_board_doc", {{"id", board}, {"doc", "[]"}}).is_null());
  EXPECT_EQ(ok("board_doc", {{"id", board}}), "[]");
  // Saving to an unknown board answers null rather than failing.
  EXPECT_TRUE(ok("save_board_doc", {{"id", 999}, {"doc", "[]"}}).is_null());
}

TEST_F(BoardDocTest, RefusesADocumentThatIsNotOneList) {
  ok("save_board_doc", {{"id", board}, {"doc", "[1]"}});
  // Covered here: an object, null, garbage, two lists, a list followed by trailing text, empty and
  // blank text, a cut-off list, and a string that holds a list.
  for (const char* doc : {"{}", "null", "not json", "[] []", "[1] x", "", "   ", "[1,", "\"[]\""}) {
    EXPECT_EQ(fails("save_board_doc", {{"id", board}, {"doc", doc}}), "whiteboard data is not a list") << doc;
  }
  EXPECT_EQ(ok("board_doc", {{"id", board}}), "[1]");
}

TEST_F(BoardDocTest, AnUnknownBoardHasNoDocument) {
  EXPECT_EQ(fails("board_doc", {{"id", 999}}), "Query returned no rows");
}

TEST_F(BoardDocTest, AnOlderDocumentArrivingLateIsSkipped) {
  auto older = next_seq();
  auto newer = next_seq();
  // The newer seq is sent first, so the older save that follows is skipped, though it still
  // answers null.
  ok("save_board_doc", {{"id", board}, {"doc", "[\"new\"]"}}, newer);
  EXPECT_TRUE(ok("save_board_doc", {{"id", board}, {"doc", "[\"old\"]"}}, older).is_null());
  EXPECT_EQ(ok("board_doc", {{"id", board}}), "[\"new\"]");
  // A save with no explicit seq is admitted after both.
  ok("save_board_doc", {{"id", board}, {"doc", "[\"newest\"]"}});
  EXPECT_EQ(ok("board_doc", {{"id", board}}), "[\"newest\"]");

  // Another board keeps its own order.
  auto other = ok("create_board", {{"name", "Other"}});
  // The older seq is admitted here because the order is kept per board.
  ok("save_board_doc", {{"id", other}, {"doc", "[2]"}}, older);
  EXPECT_EQ(ok("board_doc", {{"id", other}}), "[2]");
}

TEST_F(BoardDocTest, KeepsTheFirstTwoStickers) {
  struct Case {
    Json stickers;
    std::string stored;
    Json listed;
  } cases[] = {
      {Json::array({"🌸", "⭐", "🔥"}), "[\"🌸\",\"⭐\"]", Json::array({"🌸", "⭐"})},
      {Json::array(), "[]", Json::array()},
      {Json::array({"🌸"}), "[\"🌸\"]", Json::array({"🌸"})},
      {Json::array({"say \"hi\"", "back\\slash\x01"}), R"(["say \"hi\"","back\\slash\u0001"])",
       Json::array({"say \"hi\"", "back\\slash\x01"})},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ok("set_board_stickers", {{"id", board}, {"stickers", c.stickers}}).is_null());
    // The table holds only this board, so the single stickers column is its value.
    EXPECT_EQ(text("SELECT stickers FROM boards"), c.stored);
    EXPECT_EQ(ok("list_boards")[0]["stickers"], c.listed);
  }
  EXPECT_EQ(fails("set_board_stickers", {{"id", board}, {"stickers", {"a", 1}}}),
            "invalid args `stickers` for command `set_board_stickers`: invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace zelvo::testing
