#pragma once
// Small routines that several command areas share: row readers, the insert
// that puts saves into a collection, and the file-name rule.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

// Steps the statement to its end and reads columns 0 and 1 of each row as
// text. A step failure or a column that is not text (NULL included) ends the
// reading with that error and no list.
Result<std::vector<std::pair<std::string, std::string>>> map_cover_row(db::Statement& stmt);
// The same with column 0 only.
Result<std::vector<std::string>> map_text_row(db::Statement& stmt);

inline constexpr const char* LINK_ITEM_SQL =
    "INSERT OR IGNORE INTO collection_items (collection_id, item_id, added_at) VALUES (?1, ?2, ?3)";

// Adds the saves to the collection, one statement per id in order, all with
// the same `added_at` (now). The caller holds the db lock. The first failure
// (an unknown collection or save: foreign key) ends the call; earlier rows stay.
Status link_item_to_collection(db::Connection& conn, std::int64_t collection_id,
                               std::span<const std::string> item_ids);

// Longest file name most file systems take, in bytes.
inline constexpr std::size_t FILE_NAME_MAX_BYTES = 255;
// Room for a " <n>" clash suffix with any 64-bit n.
inline constexpr std::size_t NUMBER_SUFFIX_MAX_BYTES = 21;

// A title or name as a file name: the nine characters / \ : * ? " < > | and
// control characters become "-"; white space, then dots, trimmed from both
// ends; "image" when nothing is left; at most 120 characters. Also cut (at a
// character boundary) so that the result plus `reserved_bytes` (what the
// caller adds: a prefix, a clash suffix, "." and an extension) fits in 255
// bytes. Never empty.
std::string sanitize_file_name(std::string_view text, std::size_t reserved_bytes = 0);

// Whole milliseconds since the Unix epoch; 0 for a clock before 1970.
std::int64_t now_millis();

// A fresh random id in UUID form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"), lower case.
std::string new_random_id();

}  // namespace zelvo
