/*
 * Exercises the collection commands through the GroupTest fixture: creating, renaming and deleting
 * collections, filing saves into them, and reading them back. `ok` and `fails` run a command and
 * return its result or error text. `exec`, `text` and `scalar` reach the database directly to pin
 * timestamps, trash saves or store bad values. The list_collections tests check how count, covers,
 * palettes, parent, subs and the chosen cover are derived from live members. The last test counts
 * commits to show that each list command flushes once.
 */
#include <gtest/gtest.h>

#include "group_fixture.h"
#include "support/commit_count.h"

namespace zelvo::testing {
namespace {

using CollectionsTest = GroupTest;

TEST_F(CollectionsTest, CreateStoresTheCleanedNameAndParent) {
  auto top = ok("create_collection", {{"name", "  Trips  "}});
  ASSERT_TRUE(top.is_number_integer());
  EXPECT_EQ(text("SELECT name FROM collections WHERE id = " + top.dump()), "Trips");
  // A top-level collection reads as -1 here. That is the same value a cleared cover_item gives
  // near the end of this file.
  EXPECT_EQ(scalar("SELECT parent_id FROM collections WHERE id = " + top.dump()), -1);

  auto null_parent = ok("create_collection", {{"name", "   "}, {"parent", nullptr}});
  // A name of only spaces trims down to an empty string.
  EXPECT_EQ(text("SELECT name FROM collections WHERE id = " + null_parent.dump()), "");
  EXPECT_EQ(scalar("SELECT parent_id FROM collections WHERE id = " + null_parent.dump()), -1);

  auto sub = ok("create_collection", {{"name", "Italy"}, {"parent", top}});
  EXPECT_EQ(scalar("SELECT parent_id FROM collections WHERE id = " + sub.dump()), top.get<std::int64_t>());
  EXPECT_GT(sub.get<std::int64_t>(), top.get<std::int64_t>());
}

TEST_F(CollectionsTest, ArgumentAndForeignKeyErrors) {
  // Argument errors name the key and the command, followed by the decoder's reason; a fractional
  // parent is rejected as not an i64.
  EXPECT_EQ(fails("create_collection", {{"name", "x"}, {"parent", 1.5}}),
            "invalid args `parent` for command `create_collection`: invalid type: floating point `1.5`, expected i64");
  EXPECT_EQ(fails("create_collection", {{"parent", 1}}),
            "invalid args `name` for command `create_collection`: command create_collection missing required key name");
  // An unknown parent fails on the foreign key, and the count that follows shows no row was left
  // behind.
  EXPECT_EQ(fails("create_collection", {{"name", "x"}, {"parent", 999}}), "FOREIGN KEY constraint failed");
  EXPECT_EQ(scalar("SELECT count(*) FROM collections"), 0);
}

TEST_F(CollectionsTest, RenameDeleteAndCoverOfUnknownIdsChangeNothing) {
  auto id = ok("create_collection", {{"name", "Trips"}});
  // Rename, delete, set-cover and remove on an unknown collection are all silent no-ops that
  // return null.
  EXPECT_TRUE(ok("rename_collection", {{"id", 999}, {"name", "Other"}}).is_null());
  EXPECT_TRUE(ok("delete_collection", {{"id", 999}}).is_null());
  EXPECT_TRUE(ok("set_collection_cover", {{"id", 999}, {"itemId", "x"}}).is_null());
  EXPECT_TRUE(ok("remove_from_collection", {{"id", 999}, {"itemIds", {"x"}}}).is_null());
  EXPECT_TRUE(ok("rename_collection", {{"id", id}, {"name", " Italy 2024 "}}).is_null());
  EXPECT_EQ(text("SELECT name FROM collections"), "Italy 2024");
}

TEST_F(CollectionsTest, DeletingACollectionRemovesItsWholeTreeButNotTheSaves) {
  auto a = ok("create_collection", {{"name", "A"}});
  auto b = ok("create_collection", {{"name", "B"}, {"parent", a}});
  auto c = ok("create_collection", {{"name", "C"}, {"parent", b}});
  auto other = ok("create_collection", {{"name", "Other"}});
  auto s1 = item(), s2 = item(), s3 = item();
  ok("add_to_collection", {{"id", a}, {"itemIds", {s1}}});
  ok("add_to_collection", {{"id", b}, {"itemIds", {s2}}});
  ok("add_to_collection", {{"id", c}, {"itemIds", {s3}}});
  ok("add_to_collection", {{"id", other}, {"itemIds", {s3}}});

  // Deleting A also removes B and C below it, along with their membership rows. Only Other's row
  // for s3 survives, and all three saves stay.
  EXPECT_TRUE(ok("delete_collection", {{"id", a}}).is_null());
  EXPECT_EQ(scalar("SELECT count(*) FROM collections"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM collection_items"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM items"), 3);
  EXPECT_EQ(ok("item_collections", {{"id", s3}}), Json::array({other}));
  EXPECT_EQ(ok("item_collections", {{"id", s1}}), Json::array());
}

TEST_F(CollectionsTest, AddingKeepsTheFirstTimeAndStopsAtTheFirstFailure) {
  auto id = ok("create_collection", {{"name", "Trips"}});
  auto a = item(), c = item();
  ok("add_to_collection", {{"id", id}, {"itemIds", {a}}});
  exec("UPDATE collection_items SET added_at = 5");
  // Adding a save that is already a member creates no second row and keeps the original added_at
  // of 5.
  ok("add_to_collection", {{"id", id}, {"itemIds", {a}}});
  EXPECT_EQ(scalar("SELECT count(*) FROM collection_items"), 1);
  EXPECT_EQ(scalar("SELECT added_at FROM collection_items"), 5);

  // An empty itemIds list succeeds and returns null.
  EXPECT_TRUE(ok("add_to_collection", {{"id", id}, {"itemIds", Json::array()}}).is_null());
  ok("remove_from_collection", {{"id", id}, {"itemIds", {a}}});
  // The call fails at the unknown id. The row for `a`, filed before it, remains, while `c`, after
  // it, is never added.
  EXPECT_EQ(fails("add_to_collection", {{"id", id}, {"itemIds", {a, "no-such-save", c}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(ok("item_collections", {{"id", a}}), Json::array({id}));
  EXPECT_EQ(ok("item_collections", {{"id", c}}), Json::array());
  // Unlike removing, adding to an unknown collection is an error.
  EXPECT_EQ(fails("add_to_collection", {{"id", 999}, {"itemIds", {c}}}), "FOREIGN KEY constraint failed");
}

TEST_F(CollectionsTest, ItemCollectionsListsEveryHolderEvenInTheTrash) {
  auto x = ok("create_collection", {{"name", "X"}});
  auto y = ok("create_collection", {{"name", "Y"}});
  auto s = item();
  ok("add_to_collection", {{"id", x}, {"itemIds", {s}}});
  ok("add_to_collection", {{"id", y}, {"itemIds", {s}}});
  exec("UPDATE items SET deleted_at = 1");
  auto ids = ok("item_collections", {{"id", s}});
  ASSERT_EQ(ids.size(), 2u);
  // The holders come back in no fixed order, so both orders are accepted.
  EXPECT_TRUE((ids == Json::array({x, y})) || (ids == Json::array({y, x}))) << ids.dump();
  EXPECT_EQ(ok("item_collections", {{"id", "nobody"}}), Json::array());
}

// ---- list_collections ----

Json by_id(const Json& list, const Json& id) {
  // This is a linear search by id. On a miss it records a failure and returns an empty object, so
  // the caller's own checks fail instead of the test stopping.
  for (const auto& g : list)
    if (g["id"] == id) return g;
  ADD_FAILURE() << "no summary " << id.dump();
  return Json::object();
}

// This builds the cover file name that list_collections reports for a save.
std::string thumb(const std::string& id) { return id + ".jpg"; }

TEST_F(CollectionsTest, ListsNothingForANewLibraryAndEverythingForANewCollection) {
  EXPECT_EQ(ok("list_collections").dump(), "[]");
  auto id = ok("create_collection", {{"name", "Trips"}});
  // A new collection lists with the same fields as a board summary, all of them empty or null.
  EXPECT_EQ(ok("list_collections").dump(),
            R"([{"id":)" + id.dump() +
                R"(,"name":"Trips","count":0,"covers":[],"palettes":[],"parent":null,"subs":0,"cover":null,)"
                R"("coverItem":null,"coverPalette":[],"stickers":[],"layout":[]}])");
}

TEST_F(CollectionsTest, ListsNewestCollectionFirstWithParentsAndSubs) {
  auto top = ok("create_collection", {{"name", "Top"}});
  auto sub1 = ok("create_collection", {{"name", "Sub1"}, {"parent", top}});
  auto sub2 = ok("create_collection", {{"name", "Sub2"}, {"parent", top}});
  auto deep = ok("create_collection", {{"name", "Deep"}, {"parent", sub1}});
  // With created_at equal to id, the newest collection comes first: deep, with the highest id,
  // then the rest down to top.
  exec("UPDATE collections SET created_at = id");
  auto s = item();
  ok("add_to_collection", {{"id", deep}, {"itemIds", {s}}});

  auto list = ok("list_collections");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["id"], deep);
  EXPECT_EQ(list[3]["id"], top);
  // subs counts direct children only. Top has sub1 and sub2, but deep is not counted under it.
  EXPECT_EQ(by_id(list, top)["subs"], 2);
  EXPECT_EQ(by_id(list, top)["parent"], nullptr);
  EXPECT_EQ(by_id(list, sub1)["subs"], 1);
  EXPECT_EQ(by_id(list, sub1)["parent"], top);
  EXPECT_EQ(by_id(list, sub2)["subs"], 0);
  // A save counts only where it is a member, not in the collections above.
  EXPECT_EQ(by_id(list, deep)["count"], 1);
  EXPECT_EQ(by_id(list, sub1)["count"], 0);
  EXPECT_EQ(by_id(list, top)["count"], 0);
}

TEST_F(CollectionsTest, CoversAreTheFourMostRecentlyAddedLiveMembers) {
  auto id = ok("create_collection", {{"name", "Trips"}});
  std::vector<std::string> saves;
  // Each save gets its own one-colour palette, "#000000" through "#000005", so each palette can be
  // traced back to its save.
  for (int i = 0; i < 6; ++i) saves.push_back(item(640, 480, "[\"#00000" + std::to_string(i) + "\"]", 100 + i));
  ok("add_to_collection", {{"id", id}, {"itemIds", saves}});
  // Saves 0..3 added one after the other; 4 and 5 in one later call (same time).
  for (int i = 0; i < 4; ++i) exec("UPDATE collection_items SET added_at = " + std::to_string(10 + i) +
                                   " WHERE item_id = '" + saves[i] + "'");
  exec("UPDATE collection_items SET added_at = 50 WHERE item_id IN ('" + saves[4] + "', '" + saves[5] + "')");

  auto g = ok("list_collections")[0];
  EXPECT_EQ(g["count"], 6);
  // Newest added comes first. Saves 5 and 4 share added_at 50 and lead, followed by save 3 (13)
  // and save 2 (12).
  EXPECT_EQ(g["covers"], Json::array({thumb(saves[5]), thumb(saves[4]), thumb(saves[3]), thumb(saves[2])}));
  EXPECT_EQ(g["palettes"], Json::parse(R"([["#000005"],["#000004"],["#000003"],["#000002"]])"));
  // With no chosen cover, cover and coverPalette come from the first entry of covers, and
  // coverItem is null.
  EXPECT_EQ(g["cover"], thumb(saves[5]));
  EXPECT_EQ(g["coverPalette"], Json::array({"#000005"}));
  EXPECT_EQ(g["coverItem"], nullptr);

  // A member in the trash is neither counted nor shown, until restored.
  exec("UPDATE items SET deleted_at = 1 WHERE id = '" + saves[5] + "'");
  g = ok("list_collections")[0];
  EXPECT_EQ(g["count"], 5);
  EXPECT_EQ(g["covers"][0], thumb(saves[4]));
  EXPECT_EQ(g["cover"], thumb(saves[4]));
  exec("UPDATE items SET deleted_at = NULL");
  EXPECT_EQ(ok("list_collections")[0]["covers"][0], thumb(saves[5]));
}

TEST_F(CollectionsTest, AChosenCoverCountsOnlyWhileItIsALiveMember) {
  auto id = ok("create_collection", {{"name", "Trips"}});
  auto old_one = item(640, 480, R"(["#abcdef"])", 1);
  std::vector<std::string> saves{old_one};
  for (int i = 0; i < 4; ++i) saves.push_back(item());
  ok("add_to_collection", {{"id", id}, {"itemIds", saves}});
  exec("UPDATE collection_items SET added_at = 1 WHERE item_id = '" + old_one + "'");
  auto outsider = item();

  // Not a member: stored, but not used.
  ok("set_collection_cover", {{"id", id}, {"itemId", outsider}});
  // A non-member is still stored as cover_item, even though the listing ignores it.
  EXPECT_EQ(text("SELECT cover_item FROM collections"), outsider);
  auto g = ok("list_collections")[0];
  EXPECT_EQ(g["coverItem"], nullptr);
  EXPECT_EQ(g["cover"], g["covers"][0]);

  // A live member, even one not among the four covers.
  ok("set_collection_cover", {{"id", id}, {"itemId", old_one}});
  g = ok("list_collections")[0];
  EXPECT_EQ(g["covers"].size(), 4u);
  EXPECT_FALSE(std::count(g["covers"].begin(), g["covers"].end(), Json(thumb(old_one))));
  EXPECT_EQ(g["cover"], thumb(old_one));
  EXPECT_EQ(g["coverItem"], old_one);
  EXPECT_EQ(g["coverPalette"], Json::array({"#abcdef"}));

  // Trashed, removed or deleted: back to the newest member.
  exec("UPDATE items SET deleted_at = 1 WHERE id = '" + old_one + "'");
  g = ok("list_collections")[0];
  EXPECT_EQ(g["coverItem"], nullptr);
  EXPECT_EQ(g["cover"], g["covers"][0]);
  exec("UPDATE items SET deleted_at = NULL");
  ok("remove_from_collection", {{"id", id}, {"itemIds", {old_one}}});
  EXPECT_EQ(ok("list_collections")[0]["coverItem"], nullptr);
  // cover_item was never cleared, so filing old_one again makes it the cover once more.
  ok("add_to_collection", {{"id", id}, {"itemIds", {old_one}}});
  EXPECT_EQ(ok("list_collections")[0]["coverItem"], old_one);
  // Once the save row is gone, coverItem is null again.
  exec("DELETE FROM items WHERE id = '" + old_one + "'");
  EXPECT_EQ(ok("list_collections")[0]["coverItem"], nullptr);

  // null goes back to the automatic cover.
  ok("set_collection_cover", {{"id", id}, {"itemId", nullptr}});
  // Passing null clears the stored cover_item.
  EXPECT_EQ(scalar("SELECT cover_item FROM collections"), -1);

  // No live member at all: no cover.
  exec("UPDATE items SET deleted_at = 1");
  g = ok("list_collections")[0];
  EXPECT_EQ(g["cover"], nullptr);
  EXPECT_EQ(g["coverPalette"], Json::array());
}

TEST_F(CollectionsTest, APaletteThatDoesNotParseListsAsEmpty) {
  auto id = ok("create_collection", {{"name", "Trips"}});
  auto bad = item(640, 480, "not json", 2);
  auto good = item(640, 480, R"(["#010203"])", 1);
  ok("add_to_collection", {{"id", id}, {"itemIds", {good}}});
  ok("add_to_collection", {{"id", id}, {"itemIds", {bad}}});
  // The bad save is the newer of the two, so its empty palette comes first and lines up with its
  // thumbnail.
  exec("UPDATE collection_items SET added_at = 2 WHERE item_id = '" + bad + "'");
  exec("UPDATE collection_items SET added_at = 1 WHERE item_id = '" + good + "'");
  auto g = ok("list_collections")[0];
  EXPECT_EQ(g["covers"], Json::array({thumb(bad), thumb(good)}));
  EXPECT_EQ(g["palettes"], Json::parse(R"([[],["#010203"]])"));
}

TEST_F(CollectionsTest, AColumnOfTheWrongTypeFailsTheWholeList) {
  ok("create_collection", {{"name", "Trips"}});
  // A blob name makes the whole command fail, naming column index 1, rather than skipping the row.
  exec("UPDATE collections SET name = X'41'");
  auto e = fails("list_collections");
  EXPECT_NE(e.find("invalid column type Blob at index 1"), std::string::npos) << e;
}

// Filing, taking out and marking every save of a large selection flushes to
// disk once, not once per save.
TEST_F(CollectionsTest, ListCommandsCommitTheirWholeListOnce) {
  Json ids = Json::array();
  for (int i = 0; i < 5; ++i) ids.push_back(item());
  const auto box = ok("create_collection", {{"name", "Box"}});
  // Commits are counted from here on. Each take() is expected to give 1, so every count covers
  // only the command just run.
  CommitCount commits(*lib.state);
  const std::pair<const char*, Json> calls[] = {
      {"add_to_collection", {{"id", box}, {"itemIds", ids}}},
      {"remove_from_collection", {{"id", box}, {"itemIds", {ids[0], ids[1]}}}},
      {"mark_reviewed", {{"ids", ids}}},
  };
  for (const auto& [cmd, args] : calls) {
    ok(cmd, args);
    EXPECT_EQ(commits.take(), 1) << cmd;
  }
  // Five saves were filed and two were taken out, leaving three memberships, while all five are
  // marked reviewed.
  EXPECT_EQ(scalar("SELECT count(*) FROM collection_items"), 3);
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE reviewed_at IS NOT NULL"), 5);
}

}  // namespace
}  // namespace zelvo::testing
