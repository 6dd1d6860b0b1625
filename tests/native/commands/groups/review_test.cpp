/*
 * Runs the review commands through the group fixture's command table and reads the items table
 * back with direct SQL. mark_reviewed stamps reviewed_at on a list of ids, clear_reviewed sets it
 * back to NULL, and mark_viewed adds one to view_count. The scalar helper answers -1 for NULL,
 * which marks an unreviewed row.
 */
#include <gtest/gtest.h>

#include "group_fixture.h"

namespace zelvo::testing {
namespace {

using ReviewTest = GroupTest;

TEST_F(ReviewTest, MarkReviewedStampsEverySaveWithOneTime) {
  auto a = item(), b = item(), untouched = item();
  EXPECT_TRUE(ok("mark_reviewed", {{"ids", {a, b}}}).is_null());
  // Without at, the stamp is the current time in milliseconds, and every id in the call gets the
  // same value.
  auto ta = scalar("SELECT reviewed_at FROM items WHERE id = '" + a + "'");
  EXPECT_GT(ta, 1'600'000'000'000);
  EXPECT_EQ(scalar("SELECT reviewed_at FROM items WHERE id = '" + b + "'"), ta);
  EXPECT_EQ(scalar("SELECT reviewed_at FROM items WHERE id = '" + untouched + "'"), -1);

  // An explicit at is stored as given, even 0; a null at falls back to the current time.
  ok("mark_reviewed", {{"ids", {a}}, {"at", 0}});
  EXPECT_EQ(scalar("SELECT reviewed_at FROM items WHERE id = '" + a + "'"), 0);
  ok("mark_reviewed", {{"ids", {a}}, {"at", nullptr}});
  EXPECT_GT(scalar("SELECT reviewed_at FROM items WHERE id = '" + a + "'"), 0);
  ok("mark_reviewed", {{"ids", {a}}, {"at", 1234}});
  EXPECT_EQ(scalar("SELECT reviewed_at FROM items WHERE id = '" + a + "'"), 1234);

  EXPECT_TRUE(ok("clear_reviewed", {{"id", a}}).is_null());
  EXPECT_EQ(scalar("SELECT reviewed_at FROM items WHERE id = '" + a + "'"), -1);
  // An empty id list is accepted and answers null.
  EXPECT_TRUE(ok("mark_reviewed", {{"ids", Json::array()}}).is_null());
}

TEST_F(ReviewTest, MarkViewedCountsEachLook) {
  auto a = item();
  ok("mark_viewed", {{"id", a}});
  ok("mark_viewed", {{"id", a}});
  EXPECT_EQ(scalar("SELECT view_count FROM items"), 2);
}

TEST_F(ReviewTest, UnknownSavesChangeNothing) {
  auto a = item();
  EXPECT_TRUE(ok("mark_viewed", {{"id", "nobody"}}).is_null());
  EXPECT_TRUE(ok("clear_reviewed", {{"id", "nobody"}}).is_null());
  EXPECT_TRUE(ok("mark_reviewed", {{"ids", {"nobody"}}, {"at", 5}}).is_null());
  EXPECT_EQ(scalar("SELECT view_count FROM items"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE reviewed_at IS NOT NULL"), 0);
}

// Each error names the key and the command, then gives the wrong type or the missing key.
TEST_F(ReviewTest, ArgumentErrors) {
  EXPECT_EQ(fails("mark_reviewed", {{"ids", {"a"}}, {"at", 1.5}}),
            "invalid args `at` for command `mark_reviewed`: invalid type: floating point `1.5`, expected i64");
  EXPECT_EQ(fails("mark_reviewed", {{"at", 1}}),
            "invalid args `ids` for command `mark_reviewed`: command mark_reviewed missing required key ids");
  EXPECT_EQ(fails("mark_viewed", {{"id", 3}}),
            "invalid args `id` for command `mark_viewed`: invalid type: integer `3`, expected a string");
}

}  // namespace
}  // namespace zelvo::testing
