#pragma once
// One save as it leaves the native half: the row of `items` with its tag names
// and whether any collection holds it, read by one column list and written as
// one JSON object (keys in a fixed order) wherever saves are answered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/json.h"
#include "main/result.h"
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
// read_item_row from column 0.
Result<Item> map_item_row(const db::Statement& row);

// The save with this id; nullopt when no row has it.
Result<std::optional<Item>> load_item(db::Connection& conn, std::string_view id);

// The JSON object of a save: id, title, ext, thumbExt, width, height, sizeBytes,
// palette, note, sourceUrl, favorite, createdAt, deletedAt, tags, reviewedAt, sorted.
Json serialize_item(const Item& item);
// The same, taking the item's texts instead of copying them (long lists).
Json serialize_item(Item&& item);
// Appends the member "palettes" to `object`: one array of strings per palette.
void serialize_palettes(Json& object, const std::vector<std::vector<std::string>>& palettes);

// A stored palette text: the strings of a JSON array of strings, unchanged;
// anything else (bad JSON, another type, a non-string element) is empty.
std::vector<std::string> parse_palette(std::string_view text);

// Tag names joined by U+001F, split and sorted by their Unicode lower-case form
// (byte order of the keys, stable); empty pieces are kept.
std::vector<std::string> split_tag_names(std::string_view joined);

}  // namespace zelvo
