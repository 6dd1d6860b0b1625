/*
 * Builds the collection list. One summary query gives each collection's id, name, live count,
 * parent, child count and chosen cover, packed as one text. map_collection_row splits that text.
 * query_group_previews then fills up to four preview thumbnails per group, and collections without
 * a usable chosen cover take the first preview. write_groups turns the records into JSON, copying
 * or moving the strings depending on the serialize_groups overload.
 */
#include "commands/groups/group_summaries.h"

#include <utility>

#include "commands/saves/item_record.h"
#include "core/unicode.h"
#include "media/palette_text.h"
#include "store/row_reader.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

// Both counts and the cover skip deleted items. The cover subquery yields a row only when
// cover_item is both a member of this collection and not deleted; otherwise it yields NULL. Its
// three parts are joined with char(31), the same byte as UNIT_SEPARATOR.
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

// Most recently added live members come first, with ties broken by the item's own creation time.
// At most four rows are returned.
constexpr const char* COLLECTION_PREVIEW_SQL =
    "SELECT i.id || '.' || i.thumb_ext, i.palette FROM collection_items ci JOIN items i ON i.id = ci.item_id\n"
    "         WHERE ci.collection_id = ?1 AND i.deleted_at IS NULL\n"
    "         ORDER BY ci.added_at DESC, i.created_at DESC LIMIT 4";

constexpr char UNIT_SEPARATOR = '\x1f';

// The next piece of `text` up to U+001F (or the end); nullopt when there is none left.
std::optional<std::string_view> next_piece(std::string_view& text, bool& more) {
  // `more` turns false once the last piece has been returned. For "a\x1fb" the calls give "a",
  // then "b", then nullopt; an empty text gives one empty piece.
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

// A field of a summary, moved out when the list is being consumed.
template <bool Move, class T>
decltype(auto) take(T& value) {
  // With Move the caller's string is handed over as an rvalue, so emplace_back moves it. Otherwise
  // a const reference forces a copy and leaves the input intact.
  if constexpr (Move)
    return std::move(value);
  else
    return std::as_const(value);
}

template <bool Move, class Strings>
Json string_list(Strings& list) {
  Json out(Json::value_t::array);
  auto& items = out.get_ref<Json::array_t&>();
  items.reserve(list.size());
  for (auto& s : list) items.emplace_back(take<Move>(s));
  return out;
}

template <bool Move, class Optional>
Json opt_value(Optional& value) {
  return value ? Json(take<Move>(*value)) : Json(nullptr);
}

// Members are appended straight to the object's list: the keys are known
// to be distinct, and a board's layout alone is thousands of small objects.
template <bool Move, class Tiles>
Json layout_list(Tiles& tiles) {
  Json out(Json::value_t::array);
  auto& items = out.get_ref<Json::array_t&>();
  items.reserve(tiles.size());
  for (auto& t : tiles) {
    Json tile(Json::value_t::object);
    auto& m = tile.get_ref<Json::object_t&>();
    m.reserve(5);
    m.emplace_back("cover", take<Move>(t.cover));
    m.emplace_back("x", t.x);
    m.emplace_back("y", t.y);
    m.emplace_back("w", t.w);
    m.emplace_back("h", t.h);
    items.push_back(std::move(tile));
  }
  return out;
}

template <bool Move, class Groups>
Json write_groups(Groups& groups) {
  Json out(Json::value_t::array);
  auto& list = out.get_ref<Json::array_t&>();
  list.reserve(groups.size());
  for (auto& g : groups) {
    Json o(Json::value_t::object);
    auto& m = o.get_ref<Json::object_t&>();
    m.reserve(12);
    m.emplace_back("id", g.id);
    m.emplace_back("name", take<Move>(g.name));
    m.emplace_back("count", g.count);
    m.emplace_back("covers", string_list<Move>(g.covers));
    serialize_palettes(o, g.palettes);
    m.emplace_back("parent", g.parent ? Json(*g.parent) : Json(nullptr));
    m.emplace_back("subs", g.subs);
    m.emplace_back("cover", opt_value<Move>(g.cover));
    m.emplace_back("coverItem", opt_value<Move>(g.cover_item));
    m.emplace_back("coverPalette", string_list<Move>(g.cover_palette));
    m.emplace_back("stickers", string_list<Move>(g.stickers));
    m.emplace_back("layout", layout_list<Move>(g.layout));
    list.push_back(std::move(o));
  }
  return out;
}

}  // namespace

std::string clean_group_name(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  std::size_t end = 0;
  // Counts characters, not bytes: step() gives each character's byte length, so the cut always
  // lands on a character boundary. A 61-character name keeps its first 60.
  for (std::size_t chars = 0; end < trimmed.size() && chars < GROUP_NAME_MAX; ++chars)
    end += decode_utf8(trimmed, end).step();
  // The cut may end inside a run of blanks; the start is already trimmed.
  return std::string(trim_white_space(trimmed.substr(0, end)));
}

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
  // `cols` and read_group_head read the same current row, columns 0 to 2 there and 3 to 5 here.
  GroupSummary g = ZELVO_TRY(read_group_head(row));
  g.parent = ZELVO_TRY(cols.opt_integer(3));
  g.subs = ZELVO_TRY(cols.integer(4));
  auto chosen = ZELVO_TRY(cols.opt_text(5));
  if (chosen) {
    std::string_view rest = *chosen;
    bool more = true;
    // The first piece always exists because `more` starts true, so the dereference holds. A text
    // with fewer separators leaves cover_palette or cover_item empty.
    g.cover = std::string(*next_piece(rest, more));
    if (auto palette = next_piece(rest, more)) g.cover_palette = media::parse_palette(*palette);
    if (auto item = next_piece(rest, more)) g.cover_item = std::string(*item);
  }
  return g;
}

Status query_group_previews(db::Connection& conn, std::vector<GroupSummary>& groups, std::string_view preview_sql) {
  auto stmt = ZELVO_TRY(conn.prepare(preview_sql));
  for (auto& g : groups) {
    // The one prepared statement is reset before each rebind, so it can be reused for every group
    // instead of being prepared again.
    ZELVO_TRY(stmt.reset());
    stmt.bind(1, g.id);
    auto rows = ZELVO_TRY(map_cover_row(stmt));
    // Clearing first means a second run replaces the previews rather than appending to them.
    g.covers.clear();
    g.palettes.clear();
    g.covers.reserve(rows.size());
    g.palettes.reserve(rows.size());
    for (auto& [thumb, palette] : rows) {
      g.covers.push_back(std::move(thumb));
      g.palettes.push_back(media::parse_palette(palette));
    }
  }
  return ok_status();
}

Json serialize_groups(const std::vector<GroupSummary>& groups) { return write_groups<false>(groups); }

Json serialize_groups(std::vector<GroupSummary>&& groups) { return write_groups<true>(groups); }

Result<std::vector<GroupSummary>> list_collection_summaries(db::Connection& conn) {
  std::vector<GroupSummary> groups;
  {
    auto stmt = ZELVO_TRY(conn.prepare(COLLECTION_SUMMARY_SQL));
    while (ZELVO_TRY(stmt.step())) groups.push_back(ZELVO_TRY(map_collection_row(stmt)));
  }
  ZELVO_TRY(query_group_previews(conn, groups, COLLECTION_PREVIEW_SQL));
  for (auto& g : groups) {
    // A valid chosen cover wins. Otherwise the newest preview's thumbnail and palette stand in,
    // while cover_item stays empty. A collection with no live items keeps no cover at all.
    if (g.cover || g.covers.empty()) continue;
    g.cover = g.covers.front();
    g.cover_palette = g.palettes.front();
  }
  return groups;
}

}  // namespace zelvo
