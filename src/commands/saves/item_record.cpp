/*
 * Moves saves between the `items` table and JSON. Rows are read column by column in the order of
 * ITEM_COLUMNS through one template that serves both the live statement and a copied row, and the
 * joined tag names are split and sorted on the way. Items leave either as a Json object or as
 * appended JSON text, both with the same sixteen keys in the same order. insert_item_row and
 * find_item_by_hash bind their statements' parameters by number.
 */
#include "commands/saves/item_record.h"

#include <algorithm>
#include <type_traits>

#include "core/json_text.h"
#include "core/unicode.h"
#include "media/palette_text.h"
#include "store/row_reader.h"

namespace zelvo {
namespace {

// Built once at start-up from ITEM_COLUMNS, so a single save is read with the same 16 columns as a
// listing; ?1 is the id.
const std::string LOAD_ITEM_SQL = "SELECT " + std::string(ITEM_COLUMNS) + " FROM items i WHERE i.id = ?1";

// Appends the pair at the end of the object's member list without looking for an existing key,
// which keeps the keys in the order the calls make them.
void add(Json& object, const char* key, Json value) {
  object.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
}

Json string_array(const std::vector<std::string>& list) {
  Json a = Json::array();
  auto& v = a.get_ref<Json::array_t&>();
  v.reserve(list.size());
  for (const auto& s : list) v.emplace_back(s);
  return a;
}

// Chosen for an rvalue list, as write_item passes when serializing a moved item: each string is
// moved into the array instead of copied.
Json string_array(std::vector<std::string>&& list) {
  Json a = Json::array();
  auto& v = a.get_ref<Json::array_t&>();
  v.reserve(list.size());
  for (auto& s : list) v.emplace_back(std::move(s));
  return a;
}

// An absent value becomes JSON null, as deletedAt and reviewedAt show for saves never trashed or
// reviewed.
Json opt_int(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Status insert_item_row(db::Connection& conn, const NewItem& item) {
  auto stmt = ZELVO_TRY(conn.prepare(INSERT_ITEM_SQL));
  // Parameter numbers follow the column list of INSERT_ITEM_SQL; the unsigned sizes are widened to
  // 64 bits for binding, and the palette goes in as its JSON text.
  stmt.bind(1, item.id)
      .bind(2, item.title)
      .bind(3, item.ext)
      .bind(4, item.thumb_ext)
      .bind(5, static_cast<std::int64_t>(item.width))
      .bind(6, static_cast<std::int64_t>(item.height))
      .bind(7, item.size_bytes)
      .bind(8, item.hash)
      .bind(9, media::palette_json(item.palette))
      .bind(10, item.created_at)
      .bind(11, item.source_url);
  ZELVO_TRY(stmt.execute());
  return ok_status();
}

Result<std::optional<StoredCopy>> find_item_by_hash(db::Connection& conn, const std::string& hash) {
  auto stmt = ZELVO_TRY(conn.prepare(FIND_BY_HASH_SQL));
  stmt.bind(1, hash);
  // No row means no save holds this hash. Otherwise column 1 is deleted_at, so a non-null value
  // marks the copy found as trashed; the query's ordering puts a live copy first.
  if (!ZELVO_TRY(stmt.step())) return std::optional<StoredCopy>{};
  return std::optional<StoredCopy>{StoredCopy{stmt.get_text(0), !stmt.is_null(1)}};
}

namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Only A to Z change; every other byte, UTF-8 lead and continuation bytes included, stays as it
// is.
unsigned char ascii_lower(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Byte order of the ASCII lower-case forms, without making them.
bool ascii_lower_less(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = ascii_lower(a[i]);
    const unsigned char y = ascii_lower(b[i]);
    if (x != y) return x < y;
  }
  // When one is a prefix of the other, the shorter sorts first: "tag" before "tags".
  return a.size() < b.size();
}

}  // namespace

void split_tag_names_into(std::string_view joined, std::vector<std::string>& names) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    // Each piece runs up to the next U+001F or to the end, so two adjacent separators give an
    // empty piece; strings already in `names` are overwritten in place to reuse their buffers, and
    // only extra pieces are appended.
    std::size_t sep = joined.find('\x1f', start);
    std::string_view piece =
        joined.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (count < names.size()) names[count].assign(piece);
    else names.emplace_back(piece);
    ++count;
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  // Drops any strings left over from a longer earlier list.
  names.resize(count);
  if (count < 2) return;
  // The separator is ASCII, so checking the joined text checks every name at once.
  if (is_ascii(joined)) {
    // Most names are ASCII: their Unicode lower-case form is the ASCII one.
    std::stable_sort(names.begin(), names.end(), ascii_lower_less);
    return;
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // Each name is moved beside its lower-case key, so the key is made once per name rather than at
  // every comparison; the stable sort keeps names with equal keys, such as "Cat" and "cat", in the
  // order the row gave them.
  for (auto& n : names) keyed.emplace_back(unicode_lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < keyed.size(); ++k) names[k] = std::move(keyed[k].second);
}

std::vector<std::string> split_tag_names(std::string_view joined) {
  std::vector<std::string> names;
  split_tag_names_into(joined, names);
  return names;
}

namespace {

// The columns of a save, read with either reader: straight from the
// statement, or from a copy of its row.
template <class Reader>
Status read_item_columns(const Reader& c, int first, Item& item) {
  // Offsets 0 to 15 must follow the order of ITEM_COLUMNS. A failing read returns at once, leaving
  // the members read before it holding this row's values and the rest their earlier ones.
  const int f = first;
  item.id.assign(ZELVO_TRY(c.text_view(f + 0)));
  item.title.assign(ZELVO_TRY(c.text_view(f + 1)));
  item.ext.assign(ZELVO_TRY(c.text_view(f + 2)));
  item.thumb_ext.assign(ZELVO_TRY(c.text_view(f + 3)));
  item.width = ZELVO_TRY(c.integer(f + 4));
  item.height = ZELVO_TRY(c.integer(f + 5));
  item.size_bytes = ZELVO_TRY(c.integer(f + 6));
  item.palette = media::parse_palette(ZELVO_TRY(c.text_view(f + 7)));
  item.note.assign(ZELVO_TRY(c.text_view(f + 8)));
  item.source_url.assign(ZELVO_TRY(c.text_view(f + 9)));
  item.favorite = ZELVO_TRY(c.integer(f + 10)) != 0;
  item.created_at = ZELVO_TRY(c.integer(f + 11));
  item.deleted_at = ZELVO_TRY(c.opt_integer(f + 12));
  // The tag subquery yields NULL for a save with no tags, which clears any names left from an
  // earlier row.
  auto tags = ZELVO_TRY(c.opt_text_view(f + 13));
  if (tags) split_tag_names_into(*tags, item.tags);
  else item.tags.clear();
  item.reviewed_at = ZELVO_TRY(c.opt_integer(f + 14));
  // Column 15 is the EXISTS test on collection_items, 1 when some collection holds the save.
  item.sorted = ZELVO_TRY(c.integer(f + 15)) != 0;
  return ok_status();
}

}  // namespace

Status read_item_row_into(const db::Statement& row, int first, Item& item) {
  return read_item_columns(RowReader(row), first, item);
}

Status read_item_row_into(const RowCopyReader& row, int first, Item& item) {
  return read_item_columns(row, first, item);
}

Result<Item> read_item_row(const db::Statement& row, int first) {
  Item item;
  ZELVO_TRY(read_item_row_into(row, first, item));
  return item;
}

Result<Item> map_item_row(const db::Statement& row) { return read_item_row(row, 0); }

Result<std::optional<Item>> load_item(db::Connection& conn, std::string_view id) {
  auto stmt = ZELVO_TRY(conn.prepare(LOAD_ITEM_SQL));
  stmt.bind(1, id);
  if (!ZELVO_TRY(stmt.step())) return std::optional<Item>{};
  return std::optional<Item>{ZELVO_TRY(map_item_row(stmt))};
}

namespace {

template <class I>
Json write_item(I&& item) {
  // Forwarded members are moved out of an rvalue item and copied from an lvalue one.
  auto fwd = [](auto& member) -> decltype(auto) {
    if constexpr (std::is_rvalue_reference_v<I&&>) return std::move(member);
    else return static_cast<const std::remove_reference_t<decltype(member)>&>(member);
  };
  Json j = Json::object();
  // Room for the 16 keys added below, so the member list is not regrown.
  j.get_ref<Json::object_t&>().reserve(16);
  add(j, "id", fwd(item.id));
  add(j, "title", fwd(item.title));
  add(j, "ext", fwd(item.ext));
  add(j, "thumbExt", fwd(item.thumb_ext));
  add(j, "width", item.width);
  add(j, "height", item.height);
  add(j, "sizeBytes", item.size_bytes);
  add(j, "palette", string_array(fwd(item.palette)));
  add(j, "note", fwd(item.note));
  add(j, "sourceUrl", fwd(item.source_url));
  add(j, "favorite", item.favorite);
  add(j, "createdAt", item.created_at);
  add(j, "deletedAt", opt_int(item.deleted_at));
  add(j, "tags", string_array(fwd(item.tags)));
  add(j, "reviewedAt", opt_int(item.reviewed_at));
  add(j, "sorted", item.sorted);
  return j;
}

}  // namespace

Json serialize_item(const Item& item) { return write_item(item); }
Json serialize_item(Item&& item) { return write_item(std::move(item)); }

namespace {

void append_string_array(JsonText& out, const std::vector<std::string>& list) {
  out.push_back('[');
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k) out.push_back(',');
    append_json_string(out, list[k]);
  }
  out.push_back(']');
}

void append_opt_int(JsonText& out, const std::optional<std::int64_t>& v) {
  if (v) append_json_int(out, *v);
  else append_raw(out, "null");
}

}  // namespace

// Writes the keys in the same order and spelling as write_item, so the text matches the compact
// dump of serialize_item; a change to either must be made to both.
void write_item_json(JsonText& out, const Item& item) {
  append_raw(out, "{\"id\":");
  append_json_string(out, item.id);
  append_raw(out, ",\"title\":");
  append_json_string(out, item.title);
  append_raw(out, ",\"ext\":");
  append_json_string(out, item.ext);
  append_raw(out, ",\"thumbExt\":");
  append_json_string(out, item.thumb_ext);
  append_raw(out, ",\"width\":");
  append_json_int(out, item.width);
  append_raw(out, ",\"height\":");
  append_json_int(out, item.height);
  append_raw(out, ",\"sizeBytes\":");
  append_json_int(out, item.size_bytes);
  append_raw(out, ",\"palette\":");
  append_string_array(out, item.palette);
  append_raw(out, ",\"note\":");
  append_json_string(out, item.note);
  append_raw(out, ",\"sourceUrl\":");
  append_json_string(out, item.source_url);
  // Booleans are written together with their key as fixed text; the last one also closes the
  // object.
  append_raw(out, item.favorite ? ",\"favorite\":true" : ",\"favorite\":false");
  append_raw(out, ",\"createdAt\":");
  append_json_int(out, item.created_at);
  append_raw(out, ",\"deletedAt\":");
  append_opt_int(out, item.deleted_at);
  append_raw(out, ",\"tags\":");
  append_string_array(out, item.tags);
  append_raw(out, ",\"reviewedAt\":");
  append_opt_int(out, item.reviewed_at);
  append_raw(out, item.sorted ? ",\"sorted\":true}" : ",\"sorted\":false}");
}

void serialize_palettes(Json& object, const std::vector<std::vector<std::string>>& palettes) {
  Json list = Json::array();
  for (const auto& p : palettes) list.push_back(string_array(p));
  // operator[] replaces any member of that name already in the object.
  object["palettes"] = std::move(list);
}

}  // namespace zelvo
