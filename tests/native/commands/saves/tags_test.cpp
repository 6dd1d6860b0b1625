#include "saves_fixture.h"

#include "commands/saves/tags.h"
#include "support/cut_short.h"

namespace zelvo::testing {
namespace {

class TagsTest : public SavesTest {
 protected:
  Json tag_named(const std::string& name) {
    for (const auto& t : ok("list_tags"))
      if (t["name"] == name) return t;
    return nullptr;
  }
};

TEST_F(TagsTest, AddTagCleansTheNameAndKeepsAnExistingSpelling) {
  std::string a = save();
  std::string b = save();
  ok("add_tag", {{"itemIds", {a, b}}, {"name", " ##Travel "}});
  Json t = tag_named("Travel");
  ASSERT_FALSE(t.is_null());
  EXPECT_EQ(t["count"], 2);
  ASSERT_TRUE(t["usedAt"].is_number_integer());
  EXPECT_GT(t["usedAt"].get<std::int64_t>(), 0);

  exec("UPDATE tags SET used_at = 1");
  ok("add_tag", {{"itemIds", {a}}, {"name", "travel"}});
  EXPECT_EQ(tag_named("Travel")["count"], 2);
  EXPECT_GT(tag_named("Travel")["usedAt"].get<std::int64_t>(), 1);
  EXPECT_TRUE(tag_named("travel").is_null());

  // Only the leading run of "#" goes: " # #" becomes "#".
  ok("add_tag", {{"itemIds", {a}}, {"name", " # #"}});
  EXPECT_EQ(tag_named("#")["count"], 1);
  // Adding a tag that exists uses up no id.
  EXPECT_EQ(tag_named("#")["id"], tag_named("Travel")["id"].get<std::int64_t>() + 1);
}

TEST_F(TagsTest, OnlyHashesAndBlanksAddNothing) {
  std::string a = save();
  ok("add_tag", {{"itemIds", {a}}, {"name", " ## "}});
  EXPECT_EQ(ok("list_tags"), Json::array());
}

TEST_F(TagsTest, EmptyItemListCreatesAnUnstampedTag) {
  ok("add_tag", {{"itemIds", Json::array()}, {"name", "lonely"}});
  Json t = tag_named("lonely");
  ASSERT_FALSE(t.is_null());
  EXPECT_EQ(t.dump(), R"({"id":)" + t["id"].dump() +
                          R"(,"name":"lonely","count":0,"usedAt":null,"covers":[],"palettes":[],"trashed":0})");
}

TEST_F(TagsTest, AddTagToAnUnknownSaveFailsWithTheForeignKeyError) {
  std::string a = save();
  std::string text = failure("add_tag", {{"itemIds", {a, "ghost"}}, {"name", "x"}});
  EXPECT_NE(text.find("FOREIGN KEY"), std::string::npos) << text;
  EXPECT_EQ(ok("get_item", {{"id", a}})["tags"], Json({"x"}));
}

TEST_F(TagsTest, RemoveTagPrunesTheLastUse) {
  std::string a = save();
  std::string b = save();
  tag(a, "shared");
  tag(b, "shared");
  tag(a, "mine");
  ok("remove_tag", {{"itemId", a}, {"name", "SHARED"}});
  EXPECT_EQ(tag_named("shared")["count"], 1);
  ok("remove_tag", {{"itemId", a}, {"name", "mine"}});
  EXPECT_TRUE(tag_named("mine").is_null());
  EXPECT_TRUE(ok("remove_tag", {{"itemId", "ghost"}, {"name", "nope"}}).is_null());
}

// Taking a tag off its last save removes the tag with it, in one change: a
// run ended between the two never leaves the tag listed with no save.
TEST_F(TagsTest, ARemovalCutShortNeverLeavesAnUnusedTag) {
  const std::string a = save();
  cut_short_at_each_write(
      lib.library_dir(), [&] { tag(a, "last"); },
      [&] { return run_here("remove_tag", {{"itemId", a}, {"name", "last"}}); },
      [&] {
        const auto links = scalar("SELECT count(*) FROM item_tags");
        const auto tags = scalar("SELECT count(*) FROM tags");
        EXPECT_EQ(tags, links) << "tags listed: " << ok("list_tags").dump();
      });
}

TEST_F(TagsTest, ListTagsCoversAndOrder) {
  std::vector<std::string> ids;
  for (int k = 0; k < 6; ++k) {
    ItemRow r;
    r.created_at = 100 + k;
    r.thumb_ext = k == 5 ? "png" : "jpg";
    r.palette = k == 4 ? "garbage" : R"(["#00000)" + std::to_string(k) + "\"]";
    ids.push_back(save(r));
    tag(ids.back(), "many");
  }
  tag(ids[0], "beta");
  tag(ids[1], "Alpha");
  exec("UPDATE items SET deleted_at = 1 WHERE id = " + quoted(ids[1]));

  Json tags = ok("list_tags");
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0]["name"], "Alpha");
  EXPECT_EQ(tags[0]["count"], 0);
  EXPECT_EQ(tags[0]["covers"], Json::array());
  EXPECT_EQ(tags[1]["name"], "beta");
  Json many = tags[2];
  EXPECT_EQ(many["count"], 5);
  EXPECT_EQ(many["covers"], Json({ids[5] + ".png", ids[4] + ".jpg", ids[3] + ".jpg", ids[2] + ".jpg"}));
  EXPECT_EQ(many["palettes"], Json({Json({"#000005"}), Json::array(), Json({"#000003"}), Json({"#000002"})}));
}

// The list goes to the page as JSON text written straight from the rows: the
// same text as the tree the tests read, with the bridge's escapes.
TEST_F(TagsTest, TagListIsWrittenAsJsonText) {
  ItemRow r;
  r.created_at = 100;
  r.thumb_ext = "png";
  r.palette = R"([ "#102030",  "#405060" ])";
  std::string a = save(r);
  r.created_at = 200;
  r.thumb_ext = "jpg";
  r.palette = "garbage";
  std::string b = save(r);
  r.deleted_at = 1;
  std::string trashed = save(r);
  for (const auto& id : {a, b, trashed}) tag(id, "Quote \" \\ \xc3\xa9\n");
  exec("INSERT INTO tags (name, used_at) VALUES (CAST(x'ff41' AS TEXT), 7)");

  const std::string text = written_text("list_tags");
  // UTF-8 is kept as it is; bytes that are not UTF-8 read as U+FFFD.
  EXPECT_EQ(text, R"([{"id":1,"name":"Quote \" \\ )" "\xc3\xa9" R"(\n","count":2,"usedAt":null,"covers":[")" + b +
                      R"(.jpg",")" + a + R"(.png"],"palettes":[[],["#102030","#405060"]],"trashed":1},)"
                      R"({"id":2,"name":")" "\xef\xbf\xbd"
                      R"(A","count":0,"usedAt":7,"covers":[],"palettes":[],"trashed":0}])")
      << text;
  EXPECT_EQ(ok("list_tags"), Json::parse(text));
}

TEST_F(TagsTest, RenameAndDelete) {
  std::string a = save();
  auto travel = tag(a, "travel");
  auto food = tag(a, "food");
  std::string text = failure("rename_tag", {{"id", food}, {"name", "TRAVEL"}});
  EXPECT_NE(text.find("UNIQUE"), std::string::npos) << text;
  ok("rename_tag", {{"id", travel}, {"name", "  Travel  "}});
  EXPECT_EQ(ok("get_item", {{"id", a}})["tags"], Json({"food", "Travel"}));
  EXPECT_TRUE(ok("rename_tag", {{"id", 999}, {"name", "x"}}).is_null());

  ok("delete_tag", {{"id", food}});
  EXPECT_EQ(ok("get_item", {{"id", a}})["tags"], Json({"Travel"}));
  EXPECT_TRUE(ok("delete_tag", {{"id", 999}}).is_null());
  EXPECT_NE(failure("rename_tag", {{"id", "1"}, {"name", "x"}}).find("`id`"), std::string::npos);
}

// A deletion takes the tag off saves in the Trash too: the list tells them
// apart from the live ones, so the question before it can count every save
// that loses the tag.
TEST_F(TagsTest, TheListCountsTheSavesInTheTrashThatADeletionTakesTheTagOff) {
  ItemRow live;
  ItemRow trashed;
  trashed.deleted_at = 1;
  std::vector<std::string> mixed;
  for (int k = 0; k < 5; ++k) mixed.push_back(save(k < 2 ? live : trashed));
  for (const auto& id : mixed) tag(id, "mixed");
  const std::string only = save(trashed);
  tag(only, "binned");
  tag(mixed[0], "kept");

  const struct {
    const char* name;
    int count, trashed;
  } listed[] = {{"binned", 0, 1}, {"kept", 1, 0}, {"mixed", 2, 3}};
  for (const auto& c : listed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tag_named(c.name)["count"], c.count);
    EXPECT_EQ(tag_named(c.name)["trashed"], c.trashed);
  }

  // Each deletion strips exactly the saves counted for it.
  for (const char* name : {"mixed", "binned"}) {
    const auto before = scalar("SELECT count(*) FROM item_tags");
    const Json t = tag_named(name);
    ASSERT_TRUE(t["trashed"].is_number_integer()) << name;
    ok("delete_tag", {{"id", t["id"]}});
    EXPECT_EQ(before - scalar("SELECT count(*) FROM item_tags"), t["count"].get<int>() + t["trashed"].get<int>())
        << name;
  }
  EXPECT_EQ(ok("list_tags").size(), 1u);
  exec("UPDATE items SET deleted_at = NULL");
  EXPECT_EQ(ok("get_item", {{"id", mixed[4]}})["tags"], Json::array());
  EXPECT_EQ(ok("get_item", {{"id", mixed[0]}})["tags"], Json({"kept"}));
}

// With every tag on tens of thousands of saves, a query that reads all of
// item_tags for each tag made list_tags take tens of seconds; reading each
// tagged save's row for its date and cover made it take a second.
TEST_F(TagsTest, TagQueriesFindATagsSavesByIndexAndReadCoversFromAnIndex) {
  auto plan = [&](const std::string& sql) {
    auto db = lock_db(*lib.state);
    EXPECT_TRUE(db.ok());
    auto st = db->conn().prepare("EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(st.ok()) << st.error().text;
    std::string out;
    while (true) {
      auto row = st->step();
      if (!row.ok() || !*row) break;
      out += st->get_text(3) + "\n";
    }
    return out;
  };
  const struct {
    const char* sql;
    const char* saves;  // how the saves are read
  } cases[] = {
      {LIST_TAGS_SQL, "SEARCH i USING COVERING INDEX"},
      {TAG_COVERS_SQL, "SEARCH i USING COVERING INDEX idx_items_covers"},
  };
  for (const auto& c : cases) {
    const std::string p = plan(c.sql);
    EXPECT_EQ(p.find("SCAN it"), std::string::npos) << c.sql << "\n" << p;
    EXPECT_NE(p.find("idx_item_tags_tag (tag_id=?)"), std::string::npos) << c.sql << "\n" << p;
    EXPECT_NE(p.find(c.saves), std::string::npos) << c.sql << "\n" << p;
  }
}

}  // namespace
}  // namespace zelvo::testing
