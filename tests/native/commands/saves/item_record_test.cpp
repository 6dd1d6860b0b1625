/*
 * Tests how item records are built and written. Covered are the order split_tag_names gives,
 * write_item_json matching the dump of serialize_item, get_item's key order and value types, and
 * what sets the sorted flag. Bad storage types and text that is not UTF-8 must fail the read. Rows
 * are made through the SavesTest fixture, and some are then altered with raw SQL through exec to
 * reach cases the commands never write.
 */
#include "commands/saves/item_record.h"
#include "saves_fixture.h"

namespace zelvo::testing {
namespace {

TEST(ItemTags, SplitAndSortByUnicodeLowerCase) {
  using V = std::vector<std::string>;
  // Names are split at the 0x1f byte and sorted by lower-cased key. "alpha" is a prefix of
  // "alpha2", so Alpha comes first.
  EXPECT_EQ(split_tag_names("beta\x1f" "Alpha\x1f" "alpha2"), (V{"Alpha", "alpha2", "beta"}));
  EXPECT_EQ(split_tag_names("Zoo\x1f" "apple"), (V{"apple", "Zoo"}));
  // É lower-cases to é (U+00E9), after every ASCII letter.
  EXPECT_EQ(split_tag_names("\xc3\x89t\xc3\xa9\x1fzebra\x1f" "Ant"), (V{"Ant", "zebra", "\xc3\x89t\xc3\xa9"}));
  // Equal keys keep the database's order.
  EXPECT_EQ(split_tag_names("\xc3\x89\x1f\xc3\xa9"), (V{"\xc3\x89", "\xc3\xa9"}));
  EXPECT_EQ(split_tag_names("\xc3\xa9\x1f\xc3\x89"), (V{"\xc3\xa9", "\xc3\x89"}));
  // A sigma with no letter before it lower-cases to σ, like σ itself: "Σ1" and "σ1" tie.
  EXPECT_EQ(split_tag_names("\xcf\x83\x31\x1f\xce\xa3\x31"), (V{"\xcf\x83\x31", "\xce\xa3\x31"}));
  // A prefix comes first; empty pieces are names too.
  EXPECT_EQ(split_tag_names("abc\x1f" "ab\x1f"), (V{"", "ab", "abc"}));
  // A string without the separator is a single name.
  EXPECT_EQ(split_tag_names("solo"), (V{"solo"}));
  // ASCII names: '_' sorts before letters of either case; ties keep their order.
  EXPECT_EQ(split_tag_names("Ax\x1f_x\x1f" "B\x1f" "b"), (V{"_x", "Ax", "B", "b"}));
  // "b" and "B" tie after lower-casing, so the input order stands.
  EXPECT_EQ(split_tag_names("b\x1f" "B"), (V{"b", "B"}));
  // A list is reused: longer, then shorter.
  V names = {"old1", "old2", "old3"};
  // The vector starts with three names and ends with two, so entries beyond the new count are
  // dropped, not left stale.
  split_tag_names_into("y\x1fx", names);
  EXPECT_EQ(names, (V{"x", "y"}));
}

// Both writers must give byte-for-byte the same text: for a default item, and for one with quotes,
// backslashes, a tab, a control byte, a negative height, a size above 2^32 and an empty tag.
TEST(ItemJsonText, WrittenAsTheTreeDumps) {
  Item plain;
  plain.id = "id-1";
  Item full;
  full.id = "00000001-0000-4000-8000-000000000001";
  full.title = "Title \"quoted\" \\ é ✓ 😀\ttab\x01";
  full.ext = "jpg";
  full.thumb_ext = "webp";
  full.width = 4000;
  full.height = -3;
  full.size_bytes = 5'000'000'000;
  full.palette = {"#aabbcc", "#000000", "we\"ird\n"};
  full.note = "line\nline";
  full.source_url = "https://example.test/a?b=c&d=\u00e9";
  full.favorite = true;
  full.created_at = 1'600'000'000'000;
  full.deleted_at = 1'700'000'000'000;
  full.tags = {"Alpha", "beta", "été", ""};
  // A zero reviewed_at is set explicitly, so both writers must treat zero the same way.
  full.reviewed_at = 0;
  full.sorted = true;
  for (const Item* item : {&plain, &full}) {
    JsonText out;
    write_item_json(out, *item);
    EXPECT_EQ(std::string(out.begin(), out.end()), serialize_item(*item).dump());
  }
}

class ItemRecordTest : public SavesTest {};

TEST_F(ItemRecordTest, JsonHasAllSixteenKeysInOrder) {
  ItemRow r;
  r.title = "Sky";
  r.ext = "png";
  r.thumb_ext = "webp";
  r.width = 10;
  r.height = 20;
  r.size_bytes = 30;
  r.palette = R"(["#102030"])";
  r.note = "n";
  r.source_url = "https://x.test/a";
  r.created_at = 123;
  std::string id = save(r);
  // Tags are added in reverse order; the dump below shows them sorted as Alpha, beta.
  tag(id, "beta");
  tag(id, "Alpha");
  Json item = ok("get_item", {{"id", id}});
  std::vector<std::string> keys;
  for (auto it = item.begin(); it != item.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "ext", "thumbExt", "width", "height", "sizeBytes",
                                            "palette", "note", "sourceUrl", "favorite", "createdAt", "deletedAt",
                                            "tags", "reviewedAt", "sorted"}));
  // palette is stored as JSON text and comes back as a parsed array. deletedAt and reviewedAt are
  // null when unset, and favorite is false.
  EXPECT_EQ(item.dump(), R"({"id":")" + id +
                             R"(","title":"Sky","ext":"png","thumbExt":"webp","width":10,"height":20,)"
                             R"("sizeBytes":30,"palette":["#102030"],"note":"n","sourceUrl":"https://x.test/a",)"
                             R"("favorite":false,"createdAt":123,"deletedAt":null,"tags":["Alpha","beta"],)"
                             R"("reviewedAt":null,"sorted":false})");
}

TEST_F(ItemRecordTest, EmptyListsFlagsAndTimes) {
  std::string id = save();
  Json item = ok("get_item", {{"id", id}});
  EXPECT_EQ(item["tags"], Json::array());
  EXPECT_EQ(item["palette"], Json::array());

  // A favorite of 2 still reads as true, so any nonzero value counts.
  exec("UPDATE items SET favorite = 2, deleted_at = 555, reviewed_at = 777 WHERE id = " + quoted(id));
  item = ok("get_item", {{"id", id}});
  EXPECT_EQ(item["favorite"], true);
  EXPECT_EQ(item["deletedAt"], 555);
  EXPECT_EQ(item["reviewedAt"], 777);
}

TEST_F(ItemRecordTest, SortedFollowsCollectionsNotTheTrash) {
  std::string id = save();
  auto a = collection("A");
  auto b = collection("B");
  put_in(a, id);
  put_in(b, id);
  // sorted is true while the item sits in any collection. Trashing leaves it set; only removing
  // the collection_items rows clears it.
  EXPECT_EQ(ok("get_item", {{"id", id}})["sorted"], true);
  ok("trash_items", {{"ids", {id}}});
  EXPECT_EQ(ok("get_item", {{"id", id}})["sorted"], true);
  exec("DELETE FROM collection_items");
  EXPECT_EQ(ok("get_item", {{"id", id}})["sorted"], false);
}

TEST_F(ItemRecordTest, WrongStorageTypeFailsTheWholeList) {
  save();
  std::string bad = save();
  // A text width in one row fails the whole listing, not just that row. The error names the index,
  // the column and the Text type.
  exec("UPDATE items SET width = 'wide' WHERE id = " + quoted(bad));
  std::string text = failure("list_items", {{"query", {{"view", "all"}}}});
  EXPECT_NE(text.find("index 4"), std::string::npos) << text;
  EXPECT_NE(text.find("width"), std::string::npos) << text;
  EXPECT_NE(text.find("Text"), std::string::npos) << text;
}

TEST_F(ItemRecordTest, ListingWrittenAsTextMatchesItsTree) {
  ItemRow r;
  r.title = "Quote \" and é";
  r.palette = R"(["#102030", "#405060"])";
  r.note = "two\nlines";
  std::string a = save(r);
  std::string b = save();
  tag(a, "beta");
  tag(a, "Alpha");
  tag(b, "été");
  // Checked both for a plain listing and for one filtered by a palette color, each written
  // straight to text and compared with the dump of its tree.
  for (const Json& query : {Json{{"view", "all"}}, Json{{"view", "all"}, {"color", "#102030"}}}) {
    Json tree = ok("list_items", {{"query", query}});
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(written_text("list_items", {{"query", query}}), tree.dump()) << query.dump();
  }
}

TEST_F(ItemRecordTest, TextThatIsNotUtf8FailsTheRead) {
  std::string id = save();
  // The bytes are cast to TEXT in SQL, and SQLite stores them without checking their encoding. The
  // read must fail instead of passing them on.
  exec("UPDATE items SET note = CAST(x'ff41' AS TEXT) WHERE id = " + quoted(id));
  EXPECT_FALSE(failure("get_item", {{"id", id}}).empty());
}

TEST_F(ItemRecordTest, LoadItemOfAnUnknownIdIsNone) {
  auto db = lock_db(*lib.state);
  ASSERT_TRUE(db.ok());
  // An unknown id is a successful lookup with no value, not an error.
  auto item = load_item(db->conn(), "no-such-id");
  ASSERT_TRUE(item.ok()) << item.error().text;
  EXPECT_FALSE(item->has_value());
}

TEST(ItemPalettes, SerializedAsArraysInOrder) {
  Json obj = Json::object();
  obj["id"] = 1;
  // An empty palette stays in its place as an empty inner array.
  serialize_palettes(obj, {{"#000000", "#ffffff"}, {}});
  EXPECT_EQ(obj.dump(), R"({"id":1,"palettes":[["#000000","#ffffff"],[]]})");
}

}  // namespace
}  // namespace zelvo::testing
