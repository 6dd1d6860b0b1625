/*
 * Exercises the board commands through the GroupTest fixture. `ok` and `fails` run a command with
 * JSON arguments. `exec`, `text` and `scalar` change or read the database directly, which lets a
 * test set stacking order, timestamps or trash state that the commands do not set themselves. Most
 * checks go through the summary that list_boards builds for each board.
 */
#include <gtest/gtest.h>

#include "group_fixture.h"

namespace zelvo::testing {
namespace {

using BoardsTest = GroupTest;

TEST_F(BoardsTest, CreateRenameDelete) {
  EXPECT_EQ(ok("list_boards").dump(), "[]");
  auto id = ok("create_board", {{"name", "  Mood  "}});
  ASSERT_TRUE(id.is_number_integer());
  // The name is stored trimmed, and both stickers and doc start out as empty JSON arrays.
  EXPECT_EQ(text("SELECT name || '|' || stickers || '|' || doc FROM boards"), "Mood|[]|[]");
  EXPECT_EQ(ok("list_boards").dump(),
            R"([{"id":)" + id.dump() +
                R"(,"name":"Mood","count":0,"covers":[],"palettes":[],"parent":null,"subs":0,"cover":null,)"
                R"("coverItem":null,"coverPalette":[],"stickers":[],"layout":[]}])");

  EXPECT_TRUE(ok("rename_board", {{"id", id}, {"name", std::string(70, 'x')}}).is_null());
  // A 70-character name is stored as its first 60 characters.
  EXPECT_EQ(text("SELECT name FROM boards"), std::string(60, 'x'));
  // Renaming or deleting an id that does not exist returns null rather than an error.
  EXPECT_TRUE(ok("rename_board", {{"id", 999}, {"name", "y"}}).is_null());
  EXPECT_TRUE(ok("delete_board", {{"id", 999}}).is_null());

  auto second = ok("create_board", {{"name", ""}});
  // Distinct created_at values leave no tie, so the second board, which has the larger id, is
  // listed first.
  exec("UPDATE boards SET created_at = id");
  auto list = ok("list_boards");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], second);
  EXPECT_EQ(list[0]["name"], "");

  auto s = item();
  ok("add_to_board", {{"id", id}, {"itemIds", {s}}});
  // Deleting the board drops its membership rows, but the save itself stays in items.
  EXPECT_TRUE(ok("delete_board", {{"id", id}}).is_null());
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM items"), 1);
  EXPECT_EQ(ok("board_items", {{"id", id}}), Json::array());
}

TEST_F(BoardsTest, LayoutHoldsTheFortyLowestAndCoversTheFourHighest) {
  auto id = ok("create_board", {{"name", "Wall"}});
  std::vector<std::string> saves;
  for (int i = 0; i < 45; ++i) saves.push_back(item());
  ok("add_to_board", {{"id", id}, {"itemIds", saves}});
  // Reverse the stacking order so that it differs from the insert order.
  exec("UPDATE board_items SET z = 100 - z");

  auto g = ok("list_boards")[0];
  EXPECT_EQ(g["count"], 45);
  ASSERT_EQ(g["layout"].size(), 40u);
  // After the reversal, later saves stack lower. The layout therefore runs from save 44 up to save
  // 5, dropping saves 0 to 4, while the covers are saves 0 to 3, the highest.
  EXPECT_EQ(g["layout"][0]["cover"], saves[44] + ".jpg");
  EXPECT_EQ(g["layout"][39]["cover"], saves[5] + ".jpg");
  EXPECT_EQ(g["covers"], Json::array({saves[0] + ".jpg", saves[1] + ".jpg", saves[2] + ".jpg", saves[3] + ".jpg"}));
  EXPECT_EQ(g["palettes"].size(), 4u);
  EXPECT_EQ(g["parent"], nullptr);
  EXPECT_EQ(g["cover"], nullptr);
  EXPECT_EQ(g["coverPalette"], Json::array());
}

TEST_F(BoardsTest, TileHeightFollowsTheSaveProportions) {
  auto id = ok("create_board", {{"name", "Wall"}});
  auto wide = item(1000, 500);
  auto no_width = item(0, 700);
  ok("add_to_board", {{"id", id}, {"itemIds", {wide, no_width}}});
  exec("UPDATE board_items SET x = 12.5, y = -3, w = 300 WHERE item_id = '" + wide + "'");
  exec("UPDATE board_items SET w = 250 WHERE item_id = '" + no_width + "'");
  auto layout = ok("list_boards")[0]["layout"];
  ASSERT_EQ(layout.size(), 2u);
  // The height keeps the save's proportions: 300 * 500 / 1000 = 150.
  EXPECT_EQ(layout[0].dump(), R"({"cover":")" + wide + R"(.jpg","x":12.5,"y":-3.0,"w":300.0,"h":150.0})");
  EXPECT_EQ(layout[1]["w"], 250.0);
  // A save with width 0 falls back to a square tile, so h equals w = 250.
  EXPECT_EQ(layout[1]["h"], 250.0);
}

TEST_F(BoardsTest, PicturesOfTrashedSavesStayButAreNotListed) {
  auto id = ok("create_board", {{"name", "Wall"}});
  auto s = item();
  ok("add_to_board", {{"id", id}, {"itemIds", {s}}});
  auto before = ok("list_boards")[0];
  // Trashing hides the save from count, layout, covers and board_items. Restoring it gives back
  // exactly the earlier summary, so the membership row was kept.
  exec("UPDATE items SET deleted_at = 1");
  auto g = ok("list_boards")[0];
  EXPECT_EQ(g["count"], 0);
  EXPECT_EQ(g["layout"], Json::array());
  EXPECT_EQ(g["covers"], Json::array());
  EXPECT_EQ(ok("board_items", {{"id", id}}), Json::array());
  exec("UPDATE items SET deleted_at = NULL");
  EXPECT_EQ(ok("list_boards")[0], before);
}

TEST_F(BoardsTest, StoredStickersThatDoNotParseListAsEmpty) {
  ok("create_board", {{"name", "Wall"}});
  // The three values are plain text, a JSON object, and an array that holds a number. All three
  // must list as an empty stickers array.
  for (const char* stored : {"not json", "{\"a\":1}", "[\"x\", 2]"}) {
    {
      // The raw text is bound through a prepared statement, and the inner block ends the lock
      // before list_boards is called.
      auto db = lock_db(*lib.state);
      auto stmt = db->conn().prepare("UPDATE boards SET stickers = ?1");
      stmt->bind(1, stored);
      ASSERT_TRUE(stmt->execute().ok());
    }
    EXPECT_EQ(ok("list_boards")[0]["stickers"], Json::array()) << stored;
  }
}

}  // namespace
}  // namespace zelvo::testing
