/*
 * Checks two helpers that run without a library. clean_group_name trims whitespace, including
 * no-break and ideographic spaces, and cuts a name to 60 Unicode scalar values. serialize_groups
 * turns GroupSummary values into a JSON array with a fixed key order.
 */
#include "commands/groups/group_summaries.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Joins n copies of piece; n of zero or less gives an empty string.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Lengths count scalar values, not bytes or whole emoji: 13 family emoji are 65 scalars, and the
// first 60 of them are exactly 12 families.
TEST(CleanGroupName, TrimsAndKeepsSixtyCharacters) {
  const std::string a60 = repeat("a", 60);
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"blanks around", "  Trips  ", "Trips"},
      {"tabs, line feeds and no-break spaces", "\t\n\u00a0Trips\u3000\u2029", "Trips"},
      {"blanks inside stay", "Summer  trips", "Summer  trips"},
      {"70 letters", repeat("b", 70), repeat("b", 60)},
      {"only blanks", " \t \u2003 ", ""},
      {"empty", "", ""},
      {"61 characters whose 60th is a blank", repeat("c", 59) + " d", repeat("c", 59)},
      {"60 one-scalar emoji", repeat("\U0001F338", 60), repeat("\U0001F338", 60)},
      {"61 one-scalar emoji", repeat("\U0001F338", 61), repeat("\U0001F338", 60)},
      // A family emoji is five scalar values (three people, two joiners).
      {"emoji sequences count per scalar value", repeat("\U0001F468\u200D\U0001F469\u200D\U0001F467", 13),
       repeat("\U0001F468\u200D\U0001F469\u200D\U0001F467", 12)},
      {"multi-byte letters", repeat("\u00e9", 65), repeat("\u00e9", 60)},
  };
  // In the 61-character case, the cut keeps 59 letters and a blank, and that trailing blank is
  // then trimmed as well.
  for (const auto& c : cases) EXPECT_EQ(clean_group_name(c.in), c.out) << c.what;
  // Exactly 60 letters is at the limit and comes back unchanged.
  EXPECT_EQ(clean_group_name(a60), a60);
}

TEST(SerializeGroups, WritesTwelveKeysInOrder) {
  GroupSummary collection;
  collection.id = 3;
  collection.name = "Trips";
  collection.count = 2;
  collection.covers = {"a.jpg"};
  collection.palettes = {{"#112233"}};
  collection.parent = 1;
  collection.cover = "a.jpg";
  collection.cover_item = "a";
  collection.cover_palette = {"#112233"};
  GroupSummary board;
  board.id = 4;
  board.name = "Wall";
  board.stickers = {"\U0001F338"};
  board.layout = {{"b.png", 1.5, -2, 300, 150}};

  // Unset fields get defaults: parent, cover and coverItem are null, counts are 0 and lists are
  // empty. Layout numbers are written as floats, so y of -2 becomes -2.0.
  const std::string want =
      R"([{"id":3,"name":"Trips","count":2,"covers":["a.jpg"],"palettes":[["#112233"]],"parent":1,"subs":0,)"
      R"("cover":"a.jpg","coverItem":"a","coverPalette":["#112233"],"stickers":[],"layout":[]},)"
      R"({"id":4,"name":"Wall","count":0,"covers":[],"palettes":[],"parent":null,"subs":0,"cover":null,)"
      R"("coverItem":null,"coverPalette":[],"stickers":["🌸"],"layout":[{"cover":"b.png","x":1.5,"y":-2.0,)"
      R"("w":300.0,"h":150.0}]}])";
  // Copied from a list that stays, or moved out of one that is consumed.
  std::vector<GroupSummary> groups{collection, board};
  // Serializing the named vector must leave it intact, as the next check shows, and the moved call
  // must give the same text.
  EXPECT_EQ(serialize_groups(groups).dump(), want);
  EXPECT_EQ(groups[1].layout[0].cover, "b.png");
  EXPECT_EQ(serialize_groups(std::move(groups)).dump(), want);
  EXPECT_EQ(serialize_groups({}).dump(), "[]");
}

}  // namespace
}  // namespace zelvo
