#pragma once
// The one owner of the `items` table's rows: a save as it leaves the native
// half (the row with its tag names and whether any collection holds it, read by
// one column list and written as one JSON object, keys in a fixed order), and
// the writers of a new row, the lookup by content hash and the restore.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/json_text.h"
#include "core/result.h"
#include "store/row_reader.h"
#include "store/sqlite.h"

namespace zelvo {

// The select list of every query that reads saves; `i` is the alias of `items`.
// 16 columns: 0 id ... 13 tag names joined by U+001F, 14 reviewed_at, 15 sorted.
inline constexpr std::string_view ITEM_COLUMNS =
    "i.id, i.title, i.ext, i.thumb_ext, i.width, i.height, i.size_bytes, i.palette, i.note, i.source_url, "
    "i.favorite, i.created_at, i.deleted_at, (SELECT group_concat(t.name, char(31)) FROM item_tags it JOIN tags t "
    "ON t.id = it.tag_id WHERE it.item_id = i.id), i.reviewed_at, EXISTS (SELECT 1 FROM collection_items ci WHERE "
    "ci.item_id = i.id)";
inline constexpr int ITEM_COLUMN_COUNT = 16;

struct Item {
  std::string id;
  std::string title;
  std::string ext;
  std::string thumb_ext;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t size_bytes = 0;
  std::vector<std::string> palette;
  std::string note;
  std::string source_url;
  bool favorite = false;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::vector<std::string> tags;  // in tag-name order
  std::optional<std::int64_t> reviewed_at;
  bool sorted = false;  // some collection holds the save
};

// Reads the 16 columns starting at `first` (the column of i.id). A column of
// the wrong storage type, or text that is not UTF-8, fails the read.
Result<Item> read_item_row(const db::Statement& row, int first);
// The same into an existing item, whose strings and lists are reused (long
// lists read row after row into one item).
Status read_item_row_into(const db::Statement& row, int first, Item& item);
// The same from a row copied out of the statement, with the same errors.
Status read_item_row_into(const RowCopyReader& row, int first, Item& item);
// read_item_row from column 0.
Result<Item> map_item_row(const db::Statement& row);

// The save with this id; nullopt when no row has it.
Result<std::optional<Item>> load_item(db::Connection& conn, std::string_view id);

// The JSON object of a save: id, title, ext, thumbExt, width, height, sizeBytes,
// palette, note, sourceUrl, favorite, createdAt, deletedAt, tags, reviewedAt, sorted.
Json serialize_item(const Item& item);
// The same, taking the item's texts instead of copying them (long lists).
Json serialize_item(Item&& item);
// Appends the JSON text of serialize_item(item), as its compact dump writes it.
void write_item_json(JsonText& out, const Item& item);
// Appends the member "palettes" to `object`: one array of strings per palette.
void serialize_palettes(Json& object, const std::vector<std::vector<std::string>>& palettes);

// The row of a new save.
struct NewItem {
  std::string id;
  std::string title;
  std::string ext;
  std::string thumb_ext;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t size_bytes = 0;
  std::string hash;
  std::vector<std::string> palette;
  std::int64_t created_at = 0;
  std::string source_url;
};

inline constexpr const char* INSERT_ITEM_SQL =
    "INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, created_at, source_url)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

// Runs INSERT_ITEM_SQL; the caller holds the db lock.
Status insert_item_row(db::Connection& conn, const NewItem& item);

// A save with these bytes (by content hash), a live one before one in the
// Trash; nullopt when the library holds none.
struct StoredCopy {
  std::string id;
  bool trashed = false;
};
inline constexpr const char* FIND_BY_HASH_SQL =
    "SELECT id, deleted_at FROM items WHERE hash = ?1 ORDER BY deleted_at IS NOT NULL LIMIT 1";
Result<std::optional<StoredCopy>> find_item_by_hash(db::Connection& conn, const std::string& hash);

// Takes a save out of the Trash; a save that is not in it stays as it is.
inline constexpr const char* RESTORE_ITEM_SQL = "UPDATE items SET deleted_at = NULL WHERE id = ?1";

// Tag names joined by U+001F, split and sorted by their Unicode lower-case form
// (byte order of the keys, stable); empty pieces are kept.
std::vector<std::string> split_tag_names(std::string_view joined);
// The same into an existing list.
void split_tag_names_into(std::string_view joined, std::vector<std::string>& names);

}  // namespace zelvo
