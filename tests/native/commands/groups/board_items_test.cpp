#include <gtest/gtest.h>

#include "commands/groups/boards_write_order.h"
#include "group_fixture.h"

namespace zelvo::testing {
namespace {

using BoardItemsTest = GroupTest;

struct Placed {
  double x, y, w;
  std::int64_t z;
};

class Placement : public GroupTest {
 protected:
  Placed placed(const std::string& save) {
    auto db = lock_db(*lib.state);
    auto stmt = db->conn().prepare("SELECT x, y, w, z FROM board_items WHERE item_id = ?1 ORDER BY id");
    stmt->bind(1, save);
    EXPECT_TRUE(*stmt->step()) << "not placed";
    return {stmt->get_double(0), stmt->get_double(1), stmt->get_double(2), stmt->get_int(3)};
  }
  void expect_at(const std::string& save, double x, double y, std::int64_t z) {
    auto p = placed(save);
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.w, 300);
    EXPECT_EQ(p.z, z);
  }
  std::int64_t board = 0;
  void SetUp() override { board = ok("create_board", {{"name", "Wall"}}).get<std::int64_t>(); }
};

TEST_F(Placement, FillsFourColumnsRightOfWhatIsThere) {
  // Content spanning x 0..500 from y 40, highest z 7.
  auto first = item(100, 100), second = item(100, 100);
  exec("INSERT INTO board_items (board_id, item_id, x, y, w, z) VALUES (" + std::to_string(board) + ", '" + first +
       "', 0, 40, 200, 3), (" + std::to_string(board) + ", '" + second + "', 200, 90, 300, 7)");
  auto a = item(1000, 500), b = item(600, 900), c = item(800, 800), d = item(400, 100), e = item(300, 300);
  EXPECT_TRUE(ok("add_to_board", {{"id", board}, {"itemIds", {a, b, c, d, e}}}).is_null());
  expect_at(a, 620, 40, 8);
  expect_at(b, 956, 40, 9);
  expect_at(c, 1292, 40, 10);
  expect_at(d, 1628, 40, 11);
  expect_at(e, 620, 226, 12);
}

TEST_F(Placement, StartsAtTheOriginOfAnEmptyBoard) {
  auto s = item(1200, 800);
  ok("add_to_board", {{"id", board}, {"itemIds", {s}}});
  expect_at(s, 0, 0, 1);
  EXPECT_EQ(scalar("SELECT r FROM board_items"), 0);

  auto other = ok("create_board", {{"name", "Other"}}).get<std::int64_t>();
  std::vector<std::string> five;
  for (int i = 0; i < 5; ++i) five.push_back(item(800, 600));
  ok("add_to_board", {{"id", other}, {"itemIds", five}});
  expect_at(five[4], 0, 600.0 * 300 / 800 + 36, 5);
  expect_at(five[3], 3 * 336, 0, 4);
}

TEST_F(Placement, ManySavesStackInFourColumnsWithoutOverlap) {
  // Sizes cycle through wide, tall, square and a zero width (counted as 1).
  const std::int64_t sizes[][2] = {{1600, 900}, {600, 1200}, {500, 500}, {0, 2}, {1000, 1500}, {300, 200}};
  std::vector<std::string> saves;
  for (int i = 0; i < 60; ++i) saves.push_back(item(sizes[i % 6][0], sizes[i % 6][1]));
  ok("add_to_board", {{"id", board}, {"itemIds", saves}});

  double heights[4] = {0, 0, 0, 0};
  for (int k = 0; k < 60; ++k) {
    int c = k % 4;
    SCOPED_TRACE("save " + std::to_string(k));
    expect_at(saves[k], 336.0 * c, heights[c], k + 1);
    double width = std::max<double>(static_cast<double>(sizes[k % 6][0]), 1);
    heights[c] += static_cast<double>(sizes[k % 6][1]) * 300 / width + 36;
  }
  // The next call starts right of everything placed so far, at the top.
  auto next = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {next}}});
  expect_at(next, 3 * 336 + 300 + 120, 0, 61);
}

TEST_F(Placement, AMissingSaveKeepsItsColumnAndTrashedPicturesStillCount) {
  auto a = item(300, 300), b = item(300, 300);
  ok("add_to_board", {{"id", board}, {"itemIds", {a, "no-such-save", b}}});
  expect_at(a, 0, 0, 1);
  expect_at(b, 672, 0, 2);

  // The trashed picture still pushes new ones to the right.
  exec("UPDATE items SET deleted_at = 1 WHERE id = '" + b + "'");
  auto c = item(300, 600);
  ok("add_to_board", {{"id", board}, {"itemIds", {c}}});
  expect_at(c, 672 + 300 + 120, 0, 3);
  auto listed = ok("board_items", {{"id", board}});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["item"]["id"], a);
  EXPECT_EQ(listed[1]["item"]["id"], c);

  // Placing a save again makes a second picture.
  ok("add_to_board", {{"id", board}, {"itemIds", {a}}});
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items WHERE item_id = '" + a + "'"), 2);
}

TEST_F(Placement, ASaveInTheTrashIsRefusedAndNothingOfTheCallIsPlaced) {
  auto a = item(300, 300), trashed = item(300, 300);
  exec("UPDATE items SET deleted_at = 1 WHERE id = '" + trashed + "'");
  EXPECT_EQ(fails("add_to_board", {{"id", board}, {"itemIds", {a, trashed}}}), "the save is in the trash");
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items"), 0);

  // Back from the Trash, it is placed as any other.
  exec("UPDATE items SET deleted_at = NULL WHERE id = '" + trashed + "'");
  EXPECT_TRUE(ok("add_to_board", {{"id", board}, {"itemIds", {a, trashed}}}).is_null());
  EXPECT_EQ(ok("board_items", {{"id", board}}).size(), 2u);
}

TEST_F(Placement, AnUnknownBoardFailsAtItsFirstInsert) {
  auto s = item();
  EXPECT_EQ(fails("add_to_board", {{"id", 999}, {"itemIds", {s, s}}}), "FOREIGN KEY constraint failed");
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items"), 0);
  EXPECT_TRUE(ok("add_to_board", {{"id", 999}, {"itemIds", {"nobody"}}}).is_null());
}

TEST_F(Placement, BoardItemsAnswersPicturesInStackingOrder) {
  auto a = item(), b = item(), c = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a, b, c}}});
  exec("UPDATE board_items SET z = 3, r = 12.5 WHERE item_id = '" + a + "'");
  exec("UPDATE board_items SET z = 1 WHERE item_id = '" + b + "'");
  exec("UPDATE board_items SET z = 2 WHERE item_id = '" + c + "'");
  auto listed = ok("board_items", {{"id", board}});
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["item"]["id"], b);
  EXPECT_EQ(listed[1]["item"]["id"], c);
  EXPECT_EQ(listed[2]["item"]["id"], a);

  std::vector<std::string> keys;
  for (auto it = listed[2].begin(); it != listed[2].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "x", "y", "w", "z", "r", "item"}));
  EXPECT_EQ(listed[2]["r"], 12.5);
  EXPECT_EQ(listed[2]["z"], 3);
  EXPECT_TRUE(listed[2]["x"].is_number_float());
  EXPECT_EQ(listed[2]["item"].size(), 16u);
  EXPECT_EQ(ok("board_items", {{"id", 999}}).dump(), "[]");
}

TEST_F(Placement, UpdatesReadObjectsAndArraysAndCheckEveryElementFirst) {
  auto a = item(), b = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a, b}}});
  auto pa = scalar("SELECT id FROM board_items WHERE item_id = '" + a + "'");
  auto pb = scalar("SELECT id FROM board_items WHERE item_id = '" + b + "'");
  exec("UPDATE board_items SET r = 45");

  Json updates = Json::array({Json{{"id", pa}, {"x", 1.5}, {"y", 2}, {"w", 150}, {"z", 9}, {"extra", true}},
                              Json::array({pb, -1, -2, 99.5, 4})});
  EXPECT_TRUE(ok("update_board_items", {{"updates", updates}}).is_null());
  auto listed = ok("board_items", {{"id", board}});
  EXPECT_EQ(listed[0]["id"], pb);
  EXPECT_EQ(listed[0]["x"], -1.0);
  EXPECT_EQ(listed[0]["w"], 99.5);
  EXPECT_EQ(listed[0]["r"], 0.0);
  EXPECT_EQ(listed[1]["id"], pa);
  EXPECT_EQ(listed[1]["y"], 2.0);
  EXPECT_EQ(listed[1]["z"], 9);
  EXPECT_EQ(listed[1]["r"], 0.0);

  ok("update_board_items", {{"updates", {Json::array({pa, 0, 0, 300, 1, 30})}}});
  EXPECT_EQ(scalar("SELECT r FROM board_items WHERE id = " + std::to_string(pa)), 30);
  EXPECT_TRUE(ok("update_board_items", {{"updates", {Json::array({12345, 0, 0, 300, 1})}}}).is_null());

  struct Case {
    const char* what;
    Json updates;
    std::string reason;
  } cases[] = {
      {"no z", Json::array({Json{{"id", pa}, {"x", 7}, {"y", 7}, {"w", 7}}}), "missing field `z`"},
      {"z with a fraction", Json::array({Json{{"id", pa}, {"x", 7}, {"y", 7}, {"w", 7}, {"z", 1.5}}}),
       "invalid type: floating point `1.5`, expected i64"},
      {"x as text", Json::array({Json::array({pa, "7", 7, 7, 1})}), "invalid type: string \"7\", expected f64"},
      {"four elements", Json::array({Json::array({pa, 7, 7, 7})}),
       "invalid length 4, expected struct BoardItemUpdate with 6 elements"},
      {"a number", Json::array({7}), "invalid type: integer `7`, expected struct BoardItemUpdate"},
      {"not a list", Json{{"id", pa}}, "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    // A good first element is not written when a later one cannot be read.
    Json updates = Json::array({Json::array({pa, 7, 7, 7, 7})});
    if (c.updates.is_array())
      for (const auto& u : c.updates) updates.push_back(u);
    else
      updates = c.updates;
    EXPECT_EQ(fails("update_board_items", {{"updates", updates}}),
              "invalid args `updates` for command `update_board_items`: " + c.reason)
        << c.what;
  }
  EXPECT_EQ(scalar("SELECT x FROM board_items WHERE id = " + std::to_string(pa)), 0);
}

TEST_F(Placement, RemovesPlacementsById) {
  auto a = item(), b = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a, b, a}}});
  EXPECT_TRUE(ok("remove_board_items", {{"ids", Json::array()}}).is_null());
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items"), 3);
  auto first = scalar("SELECT min(id) FROM board_items");
  EXPECT_TRUE(ok("remove_board_items", {{"ids", {first, 999}}}).is_null());
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items"), 2);
  EXPECT_EQ(scalar("SELECT count(*) FROM items"), 2);
}

TEST_F(Placement, AnOlderGeometryWriteArrivingLateIsSkipped) {
  auto a = item(), b = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a, b}}});
  auto pa = scalar("SELECT id FROM board_items WHERE item_id = '" + a + "'");
  auto pb = scalar("SELECT id FROM board_items WHERE item_id = '" + b + "'");

  auto older = next_seq();
  auto newer = next_seq();
  ok("update_board_items", {{"updates", {Json::array({pa, 500, 500, 300, 5})}}}, newer);
  // Sent earlier, arriving later: pa keeps the newer geometry, pb (untouched
  // by the newer call) takes this one.
  EXPECT_TRUE(
      ok("update_board_items", {{"updates", {Json::array({pa, 1, 1, 300, 1}), Json::array({pb, 2, 2, 300, 2})}}}, older)
          .is_null());
  EXPECT_EQ(scalar("SELECT x FROM board_items WHERE id = " + std::to_string(pa)), 500);
  EXPECT_EQ(scalar("SELECT x FROM board_items WHERE id = " + std::to_string(pb)), 2);

  // The same placement twice in one call: both are applied in list order.
  ok("update_board_items", {{"updates", {Json::array({pa, 10, 0, 300, 1}), Json::array({pa, 20, 0, 300, 1})}}});
  EXPECT_EQ(scalar("SELECT x FROM board_items WHERE id = " + std::to_string(pa)), 20);
}

// The order of writes is kept per picture and per board: what is removed, and
// everything of another library, is let go, so the table does not grow with
// every picture ever moved.
TEST_F(Placement, TheWriteOrderLetsGoOfRemovedPicturesDeletedBoardsAndOtherLibraries) {
  auto& order = BoardWriteOrder::shared();
  auto a = item(), b = item(), c = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a, b, c}}});
  auto pa = scalar("SELECT id FROM board_items WHERE item_id = '" + a + "'");
  auto pb = scalar("SELECT id FROM board_items WHERE item_id = '" + b + "'");
  auto pc = scalar("SELECT id FROM board_items WHERE item_id = '" + c + "'");
  ok("update_board_items", {{"updates", {Json::array({pa, 1, 1, 300, 1}), Json::array({pb, 2, 2, 300, 2}),
                                         Json::array({pc, 3, 3, 300, 3})}}});
  ok("save_board_doc", {{"id", board}, {"doc", "[]"}});
  const std::size_t held = order.size();
  ASSERT_GE(held, 4u);
  ok("remove_board_items", {{"ids", {pa}}});
  EXPECT_EQ(order.size(), held - 1);
  ok("delete_board", {{"id", board}});
  EXPECT_EQ(order.size(), held - 4);

  // Another library (a switch bumps the generation) starts afresh, and what
  // the old one removes later is no concern of the new one's.
  BoardWriteOrder local;
  for (std::int64_t id = 1; id <= 50; ++id) EXPECT_TRUE(local.admit(BoardWriteOrder::Target::Placement, 1, id, 10));
  EXPECT_FALSE(local.admit(BoardWriteOrder::Target::Placement, 1, 7, 9));
  EXPECT_EQ(local.size(), 50u);
  EXPECT_TRUE(local.admit(BoardWriteOrder::Target::Placement, 2, 7, 9));
  EXPECT_TRUE(local.admit(BoardWriteOrder::Target::BoardDoc, 2, 7, 9));
  EXPECT_EQ(local.size(), 2u);
  const std::int64_t seven = 7;
  local.forget(BoardWriteOrder::Target::Placement, 1, std::span(&seven, 1));
  EXPECT_EQ(local.size(), 2u);
  EXPECT_FALSE(local.admit(BoardWriteOrder::Target::Placement, 2, 7, 8));
}

// The write order lets go of a deleted board and its pictures; a write sent
// before the delete and arriving after it must then find no row, not the
// board or picture made next.
TEST_F(Placement, ALateWriteForADeletedBoardOrPictureLandsOnNoOther) {
  auto a = item(), b = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a}}});
  const auto pa = scalar("SELECT id FROM board_items");
  const auto sent_before = next_seq();
  ok("remove_board_items", {{"ids", {pa}}});
  ok("delete_board", {{"id", board}});

  const auto next = ok("create_board", {{"name", "Next"}});
  ok("add_to_board", {{"id", next}, {"itemIds", {b}}});
  ok("save_board_doc", {{"id", board}, {"doc", "[\"late\"]"}}, sent_before);
  ok("update_board_items", {{"updates", {Json::array({pa, 99, 99, 300, 9})}}}, sent_before);

  EXPECT_NE(next, board);
  EXPECT_EQ(ok("board_doc", {{"id", next}}), "[]");
  expect_at(b, 0, 0, 1);
  EXPECT_NE(scalar("SELECT id FROM board_items"), pa);
}

// Placements also go when their save is deleted forever, which no board
// command sees: the table is swept of them as it grows, so it stays within a
// small multiple of the placements that exist.
TEST_F(Placement, TheWriteOrderLetsGoOfPlacementsWhoseSaveWasDeletedForever) {
  auto& order = BoardWriteOrder::shared();
  for (int round = 0; round < 8; ++round) {
    Json saves = Json::array();
    for (int i = 0; i < 100; ++i) saves.push_back(item());
    // A picture placed after them stays, so their ids are not given out again.
    ok("add_to_board", {{"id", board}, {"itemIds", saves}});
    ok("add_to_board", {{"id", board}, {"itemIds", {item()}}});
    Json updates = Json::array();
    std::string listed;
    for (const auto& save : saves) {
      const std::string id = save.get<std::string>();
      updates.push_back(Json::array({scalar("SELECT id FROM board_items WHERE item_id = '" + id + "'"), round, 0, 300, 1}));
      listed += (listed.empty() ? "'" : ",'") + id + "'";
    }
    ok("update_board_items", {{"updates", updates}});
    exec("DELETE FROM items WHERE id IN (" + listed + ")");  // as Delete Forever does
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items"), 8);
  EXPECT_LE(order.size(), 512u) << "800 placements were moved, none of them is left";
}

// Each command's statements go as one write (a run killed midway leaves all
// or none), yet a failing statement still keeps what ran before it.
TEST_F(Placement, AFailingStatementKeepsTheWritesBeforeItAndLeavesNoTransactionOpen) {
  auto a = item(), b = item(), c = item();
  ok("add_to_board", {{"id", board}, {"itemIds", {a, b}}});
  auto pa = scalar("SELECT id FROM board_items WHERE item_id = '" + a + "'");
  auto pb = scalar("SELECT id FROM board_items WHERE item_id = '" + b + "'");
  exec("CREATE TRIGGER refuse_b BEFORE UPDATE ON board_items WHEN old.id = " + std::to_string(pb) +
       " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
       "CREATE TRIGGER refuse_c BEFORE INSERT ON board_items WHEN new.item_id = '" + c +
       "' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
       "CREATE TRIGGER refuse_delete BEFORE DELETE ON board_items WHEN old.id = " + std::to_string(pb) +
       " BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  EXPECT_EQ(fails("update_board_items",
                  {{"updates", {Json::array({pa, 7, 7, 300, 1}), Json::array({pb, 8, 8, 300, 2})}}}),
            "refused");
  EXPECT_EQ(scalar("SELECT x FROM board_items WHERE id = " + std::to_string(pa)), 7);

  EXPECT_EQ(fails("add_to_board", {{"id", board}, {"itemIds", {a, c}}}), "refused");
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items WHERE item_id = '" + a + "'"), 2);

  EXPECT_EQ(fails("remove_board_items", {{"ids", {pa, pb}}}), "refused");
  EXPECT_EQ(scalar("SELECT count(*) FROM board_items WHERE id = " + std::to_string(pa)), 0);

  // The connection is back in autocommit: a later write stands on its own.
  exec("DROP TRIGGER refuse_b");
  ok("update_board_items", {{"updates", {Json::array({pb, 9, 9, 300, 3})}}});
  auto db = lock_db(*lib.state);
  EXPECT_NE(sqlite3_get_autocommit(db->conn().raw()), 0);
}

}  // namespace
}  // namespace zelvo::testing
