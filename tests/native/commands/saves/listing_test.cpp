/*
 * Tests the pieces behind `list_items`. The pure helpers are checked first: escape_like,
 * build_list_statement with its SQL and placeholder values, and parse_hex_color. The fixture-based
 * tests then cover views, trash order, search words, accented text, sort orders, the palette
 * colour filter, long written answers, errors from a bad row, and query argument errors. Most
 * expected id lists follow from the `created_at` values given to each save, since the default
 * order is newest first. `distance` copies the colour filter's formula, so thresholds can be
 * asserted before saves are built on them.
 */
#include <algorithm>
#include <cmath>

#include "commands/saves/listing.h"
#include "saves_fixture.h"

namespace zelvo::testing {
namespace {

using Ids = std::vector<std::string>;

// The backslash is escaped before `%` and `_`; otherwise the escapes just added would be doubled
// again. The last case maps the three characters `\%_` to `\\\%\_`.
TEST(EscapeLike, BackslashFirstThenPercentAndUnderscore) {
  EXPECT_EQ(escape_like("plain"), "plain");
  EXPECT_EQ(escape_like("50%"), "50\\%");
  EXPECT_EQ(escape_like("a_b"), "a\\_b");
  EXPECT_EQ(escape_like("a\\b"), "a\\\\b");
  EXPECT_EQ(escape_like("\\%_"), "\\\\\\%\\_");
}

// With no search, tag or collection, the statement has no placeholders. It only drops trashed
// saves and orders newest first.
TEST(ListStatement, AllViewWithoutSearchOrSort) {
  ListQuery q;
  q.view = "all";
  auto st = build_list_statement(q);
  EXPECT_EQ(st.sql, "SELECT " + std::string(ITEM_COLUMNS) +
                        " FROM items i WHERE i.deleted_at IS NULL ORDER BY i.created_at DESC");
  EXPECT_TRUE(st.values.empty());
}

// Tabs and spaces split words, and padding is dropped. The `#` word loses its hash and becomes a
// prefix pattern with `_` escaped (`tr\_a%`). The plain word becomes five `%cat%` values. The tag
// value comes first, and values follow the `?` marks in order.
TEST(ListStatement, ValuesFollowPlaceholders) {
  ListQuery q;
  q.view = "tag";
  q.tag = "Sky";
  q.search = "  #tr_a\tcat ";
  auto st = build_list_statement(q);
  EXPECT_EQ(std::count(st.sql.begin(), st.sql.end(), '?'), 7);
  ASSERT_EQ(st.values.size(), 7u);
  EXPECT_EQ(std::get<std::string>(st.values[0]), "Sky");
  EXPECT_EQ(std::get<std::string>(st.values[1]), "tr\\_a%");
  for (int k = 2; k < 7; ++k) EXPECT_EQ(std::get<std::string>(st.values[k]), "%cat%");
  EXPECT_EQ(st.sql.find('\n'), std::string::npos);
}

// Any number of leading hashes and surrounding spaces are skipped, and letter case does not
// matter. Three-digit, seven-digit, non-hex and empty text gives nullopt. `+ff000` is read as
// 0x0FF000, while `-fffff` is refused.
TEST(HexColor, ReadsSixHexDigitsAfterHashes) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"#FF0000", 0xFF0000},   {"ff0000", 0xFF0000},     {"  ##ff0000 ", 0xFF0000}, {"+ff000", 0x0FF000},
      {"#f00", std::nullopt},  {"red", std::nullopt},    {"#ff00000", std::nullopt}, {"#gg0000", std::nullopt},
      {"", std::nullopt},      {"-fffff", std::nullopt}, {"\xe3\x80\x80#00ff00", 0x00FF00},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.value) << c.text;
}

class ListingTest : public SavesTest {};

// Saves get `created_at` 1 to 5, so lists are newest first. The trashed save is tagged and filed
// but shows only in `trash`. Tag matching ignores case. A collection or tag view without its id or
// name is empty. View names are case-sensitive, so `Trash` and unknown views, even with extra
// keys, fall back to all.
TEST_F(ListingTest, Views) {
  std::string plain = save_titled("plain", 1);
  std::string fav = save_titled("fav", 2);
  std::string tagged = save_titled("tagged", 3);
  std::string filed = save_titled("filed", 4);
  std::string trashed = save_titled("trashed", 5);
  exec("UPDATE items SET favorite = 1 WHERE id = " + quoted(fav));
  tag(tagged, "Travel");
  tag(trashed, "Travel");
  auto box = collection("box");
  put_in(box, filed);
  put_in(box, trashed);
  exec("UPDATE items SET deleted_at = 9 WHERE id = " + quoted(trashed));

  struct Case {
    Json query;
    Ids expected;
  } cases[] = {
      {{{"view", "all"}}, {filed, tagged, fav, plain}},
      {{{"view", "favorites"}}, {fav}},
      {{{"view", "untagged"}}, {filed, fav, plain}},
      {{{"view", "unsorted"}}, {tagged, fav, plain}},
      {{{"view", "trash"}}, {trashed}},
      {{{"view", "collection"}, {"collectionId", box}}, {filed}},
      {{{"view", "collection"}, {"collectionId", nullptr}}, {}},
      {{{"view", "collection"}}, {}},
      {{{"view", "tag"}, {"tag", "travel"}}, {tagged}},
      {{{"view", "tag"}, {"tag", nullptr}}, {}},
      {{{"view", "Trash"}}, {filed, tagged, fav, plain}},
      {{{"view", "whatever"}, {"extra", 1}}, {filed, tagged, fav, plain}},
  };
  for (const auto& c : cases) EXPECT_EQ(list(c.query), c.expected) << c.query.dump();
}

// Trash orders by `deleted_at` descending (30, 20, 10 gives a, c, b), and every `sort` value is
// ignored there.
TEST_F(ListingTest, TrashIsMostRecentlyDeletedFirstWhateverTheSort) {
  std::string a = save_titled("a", 1);
  std::string b = save_titled("b", 2);
  std::string c = save_titled("c", 3);
  exec("UPDATE items SET deleted_at = 30 WHERE id = " + quoted(a));
  exec("UPDATE items SET deleted_at = 10 WHERE id = " + quoted(b));
  exec("UPDATE items SET deleted_at = 20 WHERE id = " + quoted(c));
  for (const char* sort : {"title", "oldest", "newest", "size"})
    EXPECT_EQ(list({{"view", "trash"}, {"sort", sort}}), (Ids{a, c, b})) << sort;
}

// `created_at` falls from 10 to 1 in save order, so every expected list keeps that order. A `#`
// word matches the start of a tag name: `#tra` finds Travel and tramway but not Extra, while plain
// `tra` finds Extra too. `%`, `_` and `\` match only themselves. Words must all match, and a lone
// `#` or blank text adds no filter. `##hash` strips one hash to reach the tag `#hashtag`.
TEST_F(ListingTest, SearchWords) {
  ItemRow r;
  r.created_at = 10;
  r.title = "Paris";
  std::string travel = save(r);
  tag(travel, "Travel");
  r.created_at = 9;
  r.title = "Bus";
  std::string tram = save(r);
  tag(tram, "tramway");
  r.created_at = 8;
  r.title = "Misc";
  std::string extra = save(r);
  tag(extra, "Extra");
  r.created_at = 7;
  r.title = "50% off";
  std::string fifty = save(r);
  r.created_at = 6;
  r.title = "500 things";
  std::string five_hundred = save(r);
  r.created_at = 5;
  r.title = "axb";
  r.ext = "png";
  std::string axb = save(r);
  r.ext = "jpg";
  r.created_at = 4;
  r.title = "a_b";
  std::string a_b = save(r);
  r.created_at = 3;
  r.title = "back\\slash";
  std::string slash = save(r);
  r.created_at = 2;
  r.title = "sky";
  r.note = "blue";
  std::string sky = save(r);
  r.created_at = 1;
  r.title = "hash";
  r.note = "";
  std::string hashed = save(r);
  tag(hashed, "#hashtag");

  // The unfiltered list, newest first, is the expected answer for searches that add no filter.
  Ids all = list({{"view", "all"}});
  struct Case {
    std::string search;
    Ids expected;
  } cases[] = {
      {"#tra", {travel, tram}},
      {"#TRA", {travel, tram}},
      {"tra", {travel, tram, extra}},
      {"50%", {fifty}},
      {"a_b", {a_b}},
      {"\\", {slash}},
      {"png", {axb}},
      {"#", all},
      {"   ", all},
      {"# sky", {sky}},
      {"sky blue", {sky}},
      {"sky paris", {}},
      {"##hash", {hashed}},
      {"#hash", {}},
      {"SKY", {sky}},
  };
  for (const auto& c : cases) EXPECT_EQ(list({{"view", "all"}, {"search", c.search}}), c.expected) << c.search;
  // jpg matches every save whose extension is jpg: all but the png one.
  Ids jpg = all;
  jpg.erase(std::find(jpg.begin(), jpg.end(), axb));
  EXPECT_EQ(list({{"view", "all"}, {"search", "jpg"}}), jpg);
}

// Names made on some systems come decomposed (e + combining accent), typed
// text composed, or the other way round: the search finds the same letters in
// either form, in every field it looks at, and keeps its letter-case rule
// (ASCII letters only). What is stored stays as it was written.
TEST_F(ListingTest, SearchFindsComposedAndDecomposedAccentsAlike) {
  const std::string cafe_nfd = "Cafe\xCC\x81";         // e + U+0301
  const std::string cafe_nfc = "Caf\xC3\xA9";          // U+00E9
  const std::string creme_nfd = "cre\xCC\x80me";       // e + U+0300
  const std::string creme_nfc = "cr\xC3\xA8me";        // U+00E8
  const std::string zurich_nfd = "Zu\xCC\x88rich";     // u + U+0308
  const std::string zurich_nfc = "Z\xC3\xBCrich";      // U+00FC
  const std::string amelie_nfd = "Ame\xCC\x81lie";
  const std::string amelie_nfc = "Am\xC3\xA9lie";
  ItemRow r;
  // Resetting `r` after each save leaves each row only the one field set before it. The falling
  // `created_at` keeps the expected pairs in order.
  auto saved = [&](std::int64_t at) {
    r.created_at = at;
    std::string id = save(r);
    r = ItemRow();
    return id;
  };
  r.title = cafe_nfd + " de Flore";
  std::string title_nfd = saved(8);
  r.title = cafe_nfc + " noir";
  std::string title_nfc = saved(7);
  r.note = "une " + creme_nfd;
  std::string note_nfd = saved(6);
  r.note = "une " + creme_nfc;
  std::string note_nfc = saved(5);
  r.source_url = "https://example.com/" + zurich_nfd;
  std::string link_nfd = saved(4);
  r.source_url = "https://example.com/" + zurich_nfc;
  std::string link_nfc = saved(3);
  std::string tag_nfd = saved(2);
  tag(tag_nfd, amelie_nfd);
  std::string tag_nfc = saved(1);
  tag(tag_nfc, amelie_nfc);

  const Ids titles{title_nfd, title_nfc}, notes{note_nfd, note_nfc}, links{link_nfd, link_nfc},
      tags{tag_nfd, tag_nfc};
  struct Case {
    std::string search;
    Ids expected;
  } cases[] = {
      {"caf\xC3\xA9", titles},
      {"cafe\xCC\x81", titles},
      {"CAFe\xCC\x81", titles},  // an ASCII letter in another case still matches
      {"CAF\xC3\x89", {}},       // É is no ASCII letter: É and é stay apart
      {"CAFE\xCC\x81", {}},      // the same É, decomposed
      {"cafe", {}},              // the accent is a letter of its own
      {creme_nfc, notes},
      {creme_nfd, notes},
      {zurich_nfc, links},
      {zurich_nfd, links},
      {"am\xC3\xA9lie", tags},
      {"ame\xCC\x81lie", tags},
      {"#Am\xC3\xA9", tags},
      {"#ame\xCC\x81", tags},
      {"caf\xC3\xA9 noir", {title_nfc}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list({{"view", "all"}, {"search", c.search}}), c.expected) << c.search;

  // The stored text is not rewritten, nor answered in another form.
  Json found = ok("list_items", {{"query", {{"view", "all"}, {"search", "caf\xC3\xA9 flore"}}}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["title"], cafe_nfd + " de Flore");
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE title = " + quoted(cafe_nfd + " de Flore")), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM tags WHERE name = " + quoted(amelie_nfd)), 1);
}

// Size is width × height, since the height of 10 carries over. That gives alpha 300, gamma 200 and
// beta 100. Beta and gamma tie at 5 views and the newer gamma comes first. Title order ignores
// ASCII case, so Alpha leads. Null, unknown and `Title` sorts fall back to newest first. Random
// order is only checked to hold the same ids.
TEST_F(ListingTest, SortOrders) {
  ItemRow r;
  r.title = "beta";
  r.width = 10;
  r.height = 10;
  r.created_at = 1;
  std::string beta = save(r);
  r.title = "Alpha";
  r.width = 30;
  r.created_at = 2;
  std::string alpha = save(r);
  r.title = "gamma";
  r.width = 20;
  r.created_at = 3;
  std::string gamma = save(r);
  exec("UPDATE items SET view_count = 5 WHERE id = " + quoted(beta));
  exec("UPDATE items SET view_count = 5 WHERE id = " + quoted(gamma));

  struct Case {
    Json sort;
    Ids expected;
  } cases[] = {
      {nullptr, {gamma, alpha, beta}},      {"newest", {gamma, alpha, beta}}, {"bogus", {gamma, alpha, beta}},
      {"oldest", {beta, alpha, gamma}},     {"size", {alpha, gamma, beta}},   {"viewed", {gamma, beta, alpha}},
      {"title", {alpha, beta, gamma}},      {"title_desc", {gamma, beta, alpha}},
      {"Title", {gamma, alpha, beta}},
  };
  for (const auto& c : cases) EXPECT_EQ(list({{"view", "all"}, {"sort", c.sort}}), c.expected) << c.sort.dump();
  Ids random = list({{"view", "all"}, {"sort", "random"}});
  std::sort(random.begin(), random.end());
  Ids sorted{alpha, beta, gamma};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(random, sorted);
}

// The distance of one palette colour from the target, as the filter computes it.
float distance(std::uint32_t a, std::uint32_t b) {
  float r = (a >> 16) & 255, g = (a >> 8) & 255, bl = a & 255;
  float R = (b >> 16) & 255, G = (b >> 8) & 255, B = b & 255;
  float rmean = (r + R) * 0.5f, dr = R - r, dg = G - g, db = B - bl;
  return std::sqrt(dr * dr * (rmean + 512) * (1.0f / 256) + 4 * dg * dg + db * db * (767 - rmean) * (1.0f / 256));
}

// Exact matches at palette index 0 and 2 are expected to score 0 and 8, so a later position ranks
// lower. Equal scores fall back to the sort: newest puts tie before first, and oldest the reverse.
// Empty, unparsable or far-only palettes are left out when the colour reads.
TEST_F(ListingTest, ColourFilterScoresAndOrders) {
  auto with_palette = [&](const std::string& palette, std::int64_t created) {
    ItemRow r;
    r.palette = palette;
    r.created_at = created;
    return save(r);
  };
  std::string third = with_palette(R"(["#000000","#0000ff","#ff0000"])", 1);  // score 8
  std::string first = with_palette(R"(["#ff0000"])", 2);                     // score 0
  std::string none = with_palette("[]", 3);
  std::string junk = with_palette(R"(["nope","#00ff00"])", 4);  // far: green at index 1
  std::string broken = with_palette("not json", 5);
  std::string tie = with_palette(R"(["#FF0000"])", 6);  // score 0, newer than `first`

  EXPECT_EQ(list({{"view", "all"}, {"color", "#ff0000"}}), (Ids{tie, first, third}));
  EXPECT_EQ(list({{"view", "all"}, {"color", " ##FF0000 "}, {"sort", "oldest"}}), (Ids{first, tie, third}));
  // A colour that does not read leaves the list unfiltered, in statement order.
  for (const char* c : {"#f00", "red", "#ff00000"})
    EXPECT_EQ(list({{"view", "all"}, {"color", c}}), (Ids{tie, broken, junk, none, first, third})) << c;
  (void)none;
  (void)junk;
  (void)broken;
}

TEST_F(ListingTest, EighthColourCountsOnlyWhenVeryClose) {
  // Only index 7 is near #808080; score = distance / 3 + 28 must stay below 90
  // (distance below 186). A blue step of 117 is 184.9 away, one of 118 is 186.5.
  ASSERT_LT(distance(0x808080, 0x80800b), 186.0f);
  ASSERT_GT(distance(0x808080, 0x80800a), 186.0f);
  const std::string far7 = R"(["#ffffff","#ffffff","#ffffff","#ffffff","#ffffff","#ffffff","#ffffff",)";
  // Seven white entries are far from grey, so index 7 alone decides whether a save passes.
  std::string near = save(ItemRow{.palette = far7 + R"("#80800b"])"});
  save(ItemRow{.palette = far7 + R"("#80800a"])"});
  EXPECT_EQ(list({{"view", "all"}, {"color", "#808080"}}), (Ids{near}));
}

// A long list is read on one thread and written on another, in batches: the
// text stays each save's object in statement order, across many batches.
TEST_F(ListingTest, LongListIsEverySaveInOrder) {
  // 3000 saves get titles with quotes and a non-ASCII letter, which the written text must escape
  // as get_item does. Notes are random hex of varying length. Ids are zero-padded, so string order
  // follows `created_at`.
  exec("INSERT INTO items (id, title, ext, width, height, size_bytes, hash, note, source_url, created_at) "
       "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
       "SELECT printf('id-%05d', k), printf('title \"%d\" é', k), 'jpg', k, 2 * k, 100 * k, printf('h%d', k), "
       "substr(hex(randomblob(200)), 1, k % 400), printf('https://example.test/%d', k), k FROM n");
  exec("INSERT INTO tags (name) VALUES ('one'), ('Two'), ('été')");
  // Every fifth save gets tag 1 + k % 3, and every tenth also gets tag 1. OR IGNORE skips pairs
  // the first insert made.
  exec("INSERT OR IGNORE INTO item_tags (item_id, tag_id) SELECT id, 1 + created_at % 3 FROM items WHERE created_at % 5 = 0");
  exec("INSERT OR IGNORE INTO item_tags (item_id, tag_id) SELECT id, 1 FROM items WHERE created_at % 10 = 0");
  auto box = collection("box");
  exec("INSERT INTO collection_items (collection_id, item_id, added_at) SELECT " + std::to_string(box) +
       ", id, 1 FROM items WHERE created_at % 7 = 0");
  for (const char* search : {"", "2"}) {
    Json query = {{"view", "all"}, {"search", search}};
    std::string text = written_text("list_items", {{"query", query}});
    // More than 1 MiB of text means the answer spans many batches.
    ASSERT_GT(text.size(), std::size_t(1) << 20);  // many batches of rows
    Ids ids = ids_of(Json::parse(text));
    ASSERT_EQ(ids.size(), std::string(search).empty() ? 3000u : static_cast<std::size_t>(scalar(
        "SELECT count(*) FROM items WHERE title LIKE '%2%' OR note LIKE '%2%' OR source_url LIKE '%2%'")));
    std::string expected = "[";
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (k) expected += ',';
      expected += ok("get_item", {{"id", ids[k]}}).dump();
      // Ids must strictly fall, since padding makes string order match newest first.
      if (k && ids[k - 1] <= ids[k]) ADD_FAILURE() << "not newest first at " << k;
    }
    // The whole text must equal the get_item objects joined in order, byte for byte.
    EXPECT_EQ(text, expected + "]") << search;
  }
}

// A row that fails to read fails the list with the error that reading it
// alone gives, the first such row in list order, wherever it falls.
TEST_F(ListingTest, FirstBadRowFailsTheListWithItsReadError) {
  // 2000 good rows; newest first puts `created_at` 2000 first. The tag with id 1 holds text read
  // from raw bytes, which the last case links to a save.
  exec("INSERT INTO items (id, title, ext, width, height, size_bytes, hash, note, created_at) "
       "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2000) "
       "SELECT printf('id-%05d', k), 'title', 'jpg', 1, 1, 1, printf('h%d', k), hex(randomblob(150)), k FROM n");
  exec("INSERT INTO tags (name) VALUES (CAST(x'ff41' AS TEXT))");
  struct Case {
    const char* change;  // on the save with created_at ?
  } cases[] = {
      {"UPDATE items SET width = 'wide' WHERE created_at = ?"},
      {"UPDATE items SET palette = x'5b5d' WHERE created_at = ?"},
      {"UPDATE items SET favorite = 1.5 WHERE created_at = ?"},
      {"UPDATE items SET reviewed_at = x'00' WHERE created_at = ?"},
      {"UPDATE items SET note = CAST(x'ff41' AS TEXT) WHERE created_at = ?"},
      {"INSERT INTO item_tags (item_id, tag_id) SELECT id, 1 FROM items WHERE created_at = ?"},
  };
  for (const auto& c : cases) {
    for (int at : {2000, 3, 1000}) {  // the first row, the last, one far into the list
      auto change = [&](int row) {
        std::string sql = c.change;
        sql.replace(sql.find('?'), 1, std::to_string(row));
        exec(sql);
      };
      change(at);
      // In newest-first order, at - 1 is the next row listed, so only the first bad row may decide
      // the error.
      change(at - 1);  // listed after it: its error must not be the one answered
      // Builds the same zero-padded id as printf('id-%05d').
      std::string id = "id-" + std::string(5 - std::to_string(at).size(), '0') + std::to_string(at);
      std::string alone = failure("get_item", {{"id", id}});
      EXPECT_FALSE(alone.empty()) << c.change;
      EXPECT_EQ(failure("list_items", {{"query", {{"view", "all"}}}}), alone) << c.change << " at " << at;
      // Restores every changed column and drops the links before the next position or case.
      exec("DELETE FROM item_tags");
      exec("UPDATE items SET width = 1, palette = '[]', favorite = 0, reviewed_at = NULL, note = 'n'");
    }
  }
}

// Every argument error, whatever field it names inside, starts with the `query` prefix. `view` is
// required. A non-object query names `ListQuery`, and a non-integer `collectionId` is refused.
TEST_F(ListingTest, QueryArgumentErrors) {
  struct Case {
    Json args;
    std::string fragment;
  } cases[] = {
      {Json::object(), "invalid args `query` for command `list_items`: command list_items missing required key query"},
      {{{"query", "all"}}, "struct ListQuery"},
      {{{"query", {{"tag", "x"}}}}, "`view`"},
      {{{"query", {{"view", "tag"}, {"tag", 5}}}}, "`tag`"},
      {{{"query", {{"view", "collection"}, {"collectionId", 1.5}}}}, "`collectionId`"},
      {{{"query", {{"view", 3}}}}, "`view`"},
  };
  for (const auto& c : cases) {
    std::string text = failure("list_items", c.args);
    EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("invalid args `query` for command `list_items`: ")) << text;
  }
}

}  // namespace
}  // namespace zelvo::testing
