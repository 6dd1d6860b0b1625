/*
 * Tests the store helpers. sanitize_file_name turns a title into a file name within
 * FILE_NAME_MAX_BYTES. The row readers map_text_row and map_cover_row accept only text columns.
 * link_item_to_collection inserts new memberships and keeps existing ones under foreign keys. The
 * row and link tests run against a TempLibrary, locking its database for each step.
 */
#include <gtest/gtest.h>

#include "core/unicode.h"
#include "store/store_helpers.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

using testing::ItemRow;
using testing::TempLibrary;

struct NameCase {
  std::string in;
  std::string out;
};

TEST(SanitizeFileName, FollowsTheRuleCaseByCase) {
  // Separators and control characters become '-', spaces and then dots are trimmed from both ends,
  // and a name left empty becomes image.
  const NameCase cases[] = {
      {"one/two:three", "one-two-three"},
      {"  ..word..  ", "word"},
      {"...", "image"},
      {"", "image"},
      {". a", " a"},
      {"a\tb", "a-b"},
      {"a\\b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
      {"x\x7f\xc2\x85y", "x--y"},                       // DEL and U+0085 are control characters
      {"\xe3\x80\x80name\xe2\x80\x83", "name"},          // ideographic space, em space
      {"caf\xc3\xa9.jpg", "caf\xc3\xa9.jpg"},
      {"bad\xff", "bad\xef\xbf\xbd"},                  // a stray byte is U+FFFD
      {std::string(200, 'a'), std::string(120, 'a')},
      {std::string(119, 'a') + " . b", std::string(119, 'a') + " "},  // the cut does not trim
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << "input: " << c.in;
  // Whitespace only: the tab becomes '-' and the spaces around it are trimmed, so the result is
  // neither empty nor image.
  EXPECT_EQ(sanitize_file_name(" \t "), "-");
}

TEST(SanitizeFileName, LongWideTitlesStillFitAFileNameWithTheirSuffix) {
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\xe6\xbc\xa2";  // 漢, three bytes
  std::string emoji;
  for (int i = 0; i < 130; ++i) emoji += "\xf0\x9f\x98\x80";  // four bytes each
  for (const std::string& title : {wide, emoji}) {
    for (std::size_t reserved : {std::size_t{0}, std::size_t{26}, std::size_t{60}}) {
      std::string name = sanitize_file_name(title, reserved);
      // reserved bytes are kept free for a suffix, so the name plus reserved never passes
      // FILE_NAME_MAX_BYTES.
      EXPECT_LE(name.size() + reserved, FILE_NAME_MAX_BYTES);
      EXPECT_GT(name.size(), 100u);
      // utf8_lossy leaves valid UTF-8 unchanged, so equality shows no character was split by the
      // cut.
      EXPECT_EQ(utf8_lossy(name), name) << "cut inside a character";
    }
  }
  // With 200 bytes reserved the name is cut to 55 bytes, and even a reserve past the maximum
  // leaves a short title non-empty.
  EXPECT_EQ(sanitize_file_name(std::string(120, 'a'), 200).size(), 55u);
  EXPECT_FALSE(sanitize_file_name("abc", 400).empty());
}

class RowReaders : public ::testing::Test {
 protected:
  TempLibrary lib;
};

TEST_F(RowReaders, ReadTextRowsAndRefuseAnythingElse) {
  auto db = lock_db(*lib.state);
  ASSERT_TRUE(db.ok());
  auto& conn = db->conn();
  {
    // Each row's two text columns become one pair, in row order.
    auto q = conn.prepare("SELECT 'a', 'b' UNION ALL SELECT 'c', 'd'");
    auto rows = map_cover_row(*q);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(*rows, (std::vector<std::pair<std::string, std::string>>{{"a", "b"}, {"c", "d"}}));
  }
  {
    // A NULL in any row fails the whole read; the text gives the column's type, index and name.
    auto q = conn.prepare("SELECT x FROM (SELECT 'a' AS x UNION ALL SELECT NULL UNION ALL SELECT 'c')");
    auto rows = map_text_row(*q);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().text, "Invalid column type Null at index: 0, name: x");
  }
  {
    auto q = conn.prepare("SELECT 'a', 5");
    auto rows = map_cover_row(*q);
    ASSERT_FALSE(rows.ok());
    // An integer column is refused too; its name is the expression text 5.
    EXPECT_EQ(rows.error().text, "Invalid column type Integer at index: 1, name: 5");
  }
  {
    // A query with no rows gives an empty list, not an error.
    auto q = conn.prepare("SELECT 'x' WHERE 0");
    auto rows = map_text_row(*q);
    ASSERT_TRUE(rows.ok());
    EXPECT_TRUE(rows->empty());
  }
}

class LinkItems : public ::testing::Test {
 protected:
  void SetUp() override {
    a = lib.insert_item();
    b = lib.insert_item();
    auto db = lock_db(*lib.state);
    // Collection 7 exists for the items to join.
    ASSERT_TRUE(db->conn().exec("INSERT INTO collections (id, name, created_at) VALUES (7, 'c', 1)").ok());
  }
  std::vector<std::string> members() {
    auto db = lock_db(*lib.state);
    // Joins each member's id with its added_at, in insert order, so a test sees both the member
    // and its stamp.
    auto q = db->conn().prepare("SELECT item_id || '@' || added_at FROM collection_items ORDER BY rowid");
    return *map_text_row(*q);
  }
  TempLibrary lib;
  std::string a, b;
};

TEST_F(LinkItems, KeepsEarlierMembershipsAndStampsNewOnesOnce) {
  {
    auto db = lock_db(*lib.state);
    // a is already a member, stamped 5.
    ASSERT_TRUE(db->conn().exec(("INSERT INTO collection_items VALUES (7, '" + a + "', 5)").c_str()).ok());
    std::vector<std::string> ids{a, b};
    auto before = now_millis();
    ASSERT_TRUE(link_item_to_collection(db->conn(), 7, ids).ok());
    auto q = db->conn().prepare("SELECT added_at FROM collection_items WHERE item_id = ?1");
    q->bind(1, b);
    ASSERT_TRUE(*q->step());
    // b's stamp is taken at link time, so it is no earlier than before.
    EXPECT_GE(q->get_int(0), before);
  }
  auto rows = members();
  ASSERT_EQ(rows.size(), 2u);
  // a keeps its earlier stamp of 5 and is not added a second time.
  EXPECT_EQ(rows[0], a + "@5");
}

TEST_F(LinkItems, StopsAtTheFirstForeignKeyFailure) {
  auto db = lock_db(*lib.state);
  // missing is not an item, so the call fails there and never reaches b.
  std::vector<std::string> ids{a, "missing", b};
  auto done = link_item_to_collection(db->conn(), 7, ids);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().text, "FOREIGN KEY constraint failed");
  std::vector<std::string> just_b{b};
  // An unknown collection id fails on the foreign key as well.
  auto unknown = link_item_to_collection(db->conn(), 99, just_b);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().text, "FOREIGN KEY constraint failed");
  auto q = db->conn().prepare("SELECT item_id FROM collection_items");
  // Only a, linked before the failure, stays: the call neither undoes earlier rows nor goes past
  // the failing one.
  EXPECT_EQ(*map_text_row(*q), std::vector<std::string>{a});
}

}  // namespace
}  // namespace zelvo
