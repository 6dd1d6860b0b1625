#include "commands/saves/item_record.h"

#include <algorithm>
#include <type_traits>

#include "core/unicode.h"
#include "media/palette_text.h"

namespace zelvo {
namespace {

const std::string LOAD_ITEM_SQL = "SELECT " + std::string(ITEM_COLUMNS) + " FROM items i WHERE i.id = ?1";

const char* storage_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

Error column_type_error(const db::Statement& row, int col, int type) {
  const char* name = sqlite3_column_name(row.raw(), col);
  return err(db_error_text(DbError{0, "invalid column type " + std::string(storage_type_name(type)) + " at index " +
                                          std::to_string(col) + ", name " + (name ? name : "")}));
}

// Reads column `col` as one storage type only; nothing is converted.
class Cols {
 public:
  explicit Cols(const db::Statement& row) : m_row(row), m_stmt(row.raw()) {}

  Result<std::string> text(int col) const {
    int type = sqlite3_column_type(m_stmt, col);
    if (type != SQLITE_TEXT) return column_type_error(m_row, col, type);
    return utf8(col);
  }
  Result<std::optional<std::string>> opt_text(int col) const {
    int type = sqlite3_column_type(m_stmt, col);
    if (type == SQLITE_NULL) return std::optional<std::string>{};
    if (type != SQLITE_TEXT) return column_type_error(m_row, col, type);
    auto t = utf8(col);
    if (!t) return t.take_error();
    return std::optional<std::string>{std::move(*t)};
  }
  Result<std::int64_t> integer(int col) const {
    int type = sqlite3_column_type(m_stmt, col);
    if (type != SQLITE_INTEGER) return column_type_error(m_row, col, type);
    return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, col));
  }
  Result<std::optional<std::int64_t>> opt_integer(int col) const {
    int type = sqlite3_column_type(m_stmt, col);
    if (type == SQLITE_NULL) return std::optional<std::int64_t>{};
    if (type != SQLITE_INTEGER) return column_type_error(m_row, col, type);
    return std::optional<std::int64_t>{sqlite3_column_int64(m_stmt, col)};
  }

 private:
  Result<std::string> utf8(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    std::string_view v(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)));
    if (!is_valid_utf8(v)) {
      const char* name = sqlite3_column_name(m_stmt, col);
      return err(db_error_text(DbError{0, "invalid UTF-8 text at index " + std::to_string(col) + ", name " +
                                              (name ? name : "")}));
    }
    return std::string(v);
  }

  const db::Statement& m_row;
  sqlite3_stmt* m_stmt;
};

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

Json string_array(std::vector<std::string>&& list) {
  Json a = Json::array();
  auto& v = a.get_ref<Json::array_t&>();
  v.reserve(list.size());
  for (auto& s : list) v.emplace_back(std::move(s));
  return a;
}

Json opt_int(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Status insert_item_row(db::Connection& conn, const NewItem& item) {
  auto stmt = ZELVO_TRY(conn.prepare(INSERT_ITEM_SQL));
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
  if (!ZELVO_TRY(stmt.step())) return std::optional<StoredCopy>{};
  return std::optional<StoredCopy>{StoredCopy{stmt.get_text(0), !stmt.is_null(1)}};
}

std::vector<std::string> split_tag_names(std::string_view joined) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    std::size_t sep = joined.find('\x1f', start);
    names.emplace_back(joined.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  if (names.size() < 2) return names;
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& n : names) keyed.emplace_back(unicode_lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < keyed.size(); ++k) names[k] = std::move(keyed[k].second);
  return names;
}

Result<Item> read_item_row(const db::Statement& row, int first) {
  Cols c(row);
  const int f = first;
  Item item;
  item.id = ZELVO_TRY(c.text(f + 0));
  item.title = ZELVO_TRY(c.text(f + 1));
  item.ext = ZELVO_TRY(c.text(f + 2));
  item.thumb_ext = ZELVO_TRY(c.text(f + 3));
  item.width = ZELVO_TRY(c.integer(f + 4));
  item.height = ZELVO_TRY(c.integer(f + 5));
  item.size_bytes = ZELVO_TRY(c.integer(f + 6));
  item.palette = media::parse_palette(ZELVO_TRY(c.text(f + 7)));
  item.note = ZELVO_TRY(c.text(f + 8));
  item.source_url = ZELVO_TRY(c.text(f + 9));
  item.favorite = ZELVO_TRY(c.integer(f + 10)) != 0;
  item.created_at = ZELVO_TRY(c.integer(f + 11));
  item.deleted_at = ZELVO_TRY(c.opt_integer(f + 12));
  auto tags = ZELVO_TRY(c.opt_text(f + 13));
  if (tags) item.tags = split_tag_names(*tags);
  item.reviewed_at = ZELVO_TRY(c.opt_integer(f + 14));
  item.sorted = ZELVO_TRY(c.integer(f + 15)) != 0;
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

void serialize_palettes(Json& object, const std::vector<std::vector<std::string>>& palettes) {
  Json list = Json::array();
  for (const auto& p : palettes) list.push_back(string_array(p));
  object["palettes"] = std::move(list);
}

}  // namespace zelvo
