/*
 * Builds the group summaries the page lists, with collections handled here and the row, preview
 * and JSON helpers shared with boards. One summary statement gives each collection its live item
 * count, parent, number of subcollections and, when its chosen cover is a live member, that cover
 * packed into one text; map_collection_row unpacks it piece by piece. query_group_previews then
 * fills each group's preview thumbnails and palettes with one reused statement, and
 * list_collection_summaries falls back to the newest preview when no cover was chosen.
 * serialize_groups turns the summaries into the JSON array the page receives.
 */
#include "commands/group_summaries.h"

#include "commands/group_summaries_rows.h"
#include "commands/item_record.h"
#include "main/unicode.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

// Column 5 is NULL unless the cover item is live and in this collection; otherwise it joins the
// thumbnail file name, the palette and the item id with char(31), so an item abc with ext webp
// gives abc.webp, its palette, then abc.
constexpr const char* COLLECTION_SUMMARY_SQL =
    "SELECT c.id, c.name,\n"
    "         (SELECT count(*) FROM collection_items ci JOIN items i ON i.id = ci.item_id\n"
    "         WHERE ci.collection_id = c.id AND i.deleted_at IS NULL),\n"
    "         c.parent_id,\n"
    "         (SELECT count(*) FROM collections s WHERE s.parent_id = c.id),\n"
    "         (SELECT i.id || '.' || i.thumb_ext || char(31) || i.palette || char(31) || i.id FROM items i\n"
    "         JOIN collection_items ci ON ci.item_id = i.id AND ci.collection_id = c.id\n"
    "         WHERE i.id = c.cover_item AND i.deleted_at IS NULL)\n"
    "         FROM collections c ORDER BY c.created_at DESC";

// ?1 is bound to each group's id in turn; newest additions come first, ties broken by creation
// time, at most four.
constexpr const char* COLLECTION_PREVIEW_SQL =
    "SELECT i.id || '.' || i.thumb_ext, i.palette FROM collection_items ci JOIN items i ON i.id = ci.item_id\n"
    "         WHERE ci.collection_id = ?1 AND i.deleted_at IS NULL\n"
    "         ORDER BY ci.added_at DESC, i.created_at DESC LIMIT 4";

constexpr char UNIT_SEPARATOR = '\x1f';

// The next piece of `text` up to U+001F (or the end); nullopt when there is none left.
std::optional<std::string_view> next_piece(std::string_view& text, bool& more) {
  // Once the last piece is returned `more` is false, so "a\x1fb" yields "a", then "b", then
  // nullopt; an empty text yields one empty piece, then nullopt.
  if (!more) return std::nullopt;
  auto at = text.find(UNIT_SEPARATOR);
  std::string_view piece = text.substr(0, at);
  if (at == std::string_view::npos) {
    more = false;
    text = {};
  } else {
    text.remove_prefix(at + 1);
  }
  return piece;
}

}  // namespace

std::string clean_group_name(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  std::size_t end = 0;
  // Counts characters, not bytes: end grows by each UTF-8 step decode_utf8 reports, stopping after
  // GROUP_NAME_MAX characters, so the cut lands on a step boundary.
  for (std::size_t chars = 0; end < trimmed.size() && chars < GROUP_NAME_MAX; ++chars)
    end += decode_utf8(trimmed, end).step();
  // The cut may end inside a run of blanks; the start is already trimmed.
  return std::string(trim_white_space(trimmed.substr(0, end)));
}

// Reads columns 0 to 2, which both the collection and the board summary statements put first: id,
// name, live count.
Result<GroupSummary> read_group_head(const db::Statement& row) {
  RowReader cols(row);
  GroupSummary g;
  g.id = ZELVO_TRY(cols.integer(0));
  g.name = ZELVO_TRY(cols.text(1));
  g.count = ZELVO_TRY(cols.integer(2));
  return g;
}

Result<GroupSummary> map_collection_row(const db::Statement& row) {
  RowReader cols(row);
  // read_group_head reads the same row through its own reader; `cols` here serves columns 3 to 5.
  GroupSummary g = ZELVO_TRY(read_group_head(row));
  g.parent = ZELVO_TRY(cols.opt_integer(3));
  g.subs = ZELVO_TRY(cols.integer(4));
  auto chosen = ZELVO_TRY(cols.opt_text(5));
  if (chosen) {
    std::string_view rest = *chosen;
    bool more = true;
    // The first call always yields a piece, as `more` starts true, so the dereference has a value.
    g.cover = std::string(*next_piece(rest, more));
    // A text with fewer pieces leaves cover_palette and cover_item as they were.
    if (auto palette = next_piece(rest, more)) g.cover_palette = parse_palette(*palette);
    if (auto item = next_piece(rest, more)) g.cover_item = std::string(*item);
  }
  return g;
}

// The preview statement must take the group id as ?1; it is reset before each bind so one prepared
// statement serves every group.
Status query_group_previews(db::Connection& conn, std::vector<GroupSummary>& groups, std::string_view preview_sql) {
  auto stmt = ZELVO_TRY(conn.prepare(preview_sql));
  for (auto& g : groups) {
    ZELVO_TRY(stmt.reset());
    stmt.bind(1, g.id);
    auto rows = ZELVO_TRY(map_cover_row(stmt));
    // Cleared and refilled row by row, so covers and palettes match index for index.
    g.covers.clear();
    g.palettes.clear();
    g.covers.reserve(rows.size());
    g.palettes.reserve(rows.size());
    for (auto& [thumb, palette] : rows) {
      g.covers.push_back(std::move(thumb));
      g.palettes.push_back(parse_palette(palette));
    }
  }
  return ok_status();
}

Json serialize_groups(const std::vector<GroupSummary>& groups) {
  Json out = Json::array();
  for (const auto& g : groups) {
    Json o = Json::object();
    o["id"] = g.id;
    o["name"] = g.name;
    o["count"] = g.count;
    o["covers"] = g.covers;
    serialize_palettes(o, g.palettes);
    // Absent optional fields are written as JSON null rather than left out.
    o["parent"] = g.parent ? Json(*g.parent) : Json(nullptr);
    o["subs"] = g.subs;
    o["cover"] = g.cover ? Json(*g.cover) : Json(nullptr);
    o["coverItem"] = g.cover_item ? Json(*g.cover_item) : Json(nullptr);
    o["coverPalette"] = g.cover_palette;
    o["stickers"] = g.stickers;
    Json layout = Json::array();
    for (const auto& t : g.layout) layout.push_back(Json{{"cover", t.cover}, {"x", t.x}, {"y", t.y}, {"w", t.w}, {"h", t.h}});
    o["layout"] = std::move(layout);
    out.push_back(std::move(o));
  }
  return out;
}

Result<std::vector<GroupSummary>> list_collection_summaries(db::Connection& conn) {
  std::vector<GroupSummary> groups;
  {
    // The braces end the summary statement before the preview statement is prepared.
    auto stmt = ZELVO_TRY(conn.prepare(COLLECTION_SUMMARY_SQL));
    while (ZELVO_TRY(stmt.step())) groups.push_back(ZELVO_TRY(map_collection_row(stmt)));
  }
  ZELVO_TRY(query_group_previews(conn, groups, COLLECTION_PREVIEW_SQL));
  for (auto& g : groups) {
    // A chosen live cover wins; otherwise the newest preview and its palette stand in, and a
    // collection with no live items keeps no cover.
    if (g.cover || g.covers.empty()) continue;
    g.cover = g.covers.front();
    g.cover_palette = g.palettes.front();
  }
  return groups;
}

}  // namespace zelvo
