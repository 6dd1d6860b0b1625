/*
 * Shared store routines: strict text reads that step a statement to its end into a vector, a
 * clamped millisecond clock, the batched insert into a collection, and random UUID ids.
 * text_column refuses any column that is not stored as text, with an error worded the same way as
 * a typed row read.
 */
#include "store/store_helpers.h"

#include <uuid/uuid.h>

#include <chrono>

#include "core/error_text.h"

namespace zelvo {

namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_BLOB: return "Blob";
    case SQLITE_NULL: return "Null";
    // SQLITE_TEXT, and any code not listed above, is named "Text".
    default: return "Text";
  }
}

// Reads a text column; any other storage class is an error, as for a typed reader.
Result<std::string> text_column(db::Statement& stmt, int col) {
  int type = sqlite3_column_type(stmt.raw(), col);
  if (type != SQLITE_TEXT) {
    const char* name = sqlite3_column_name(stmt.raw(), col);
    // Code 0 marks an error built here rather than one returned by SQLite.
    return err(db_error_text(DbError{0, std::string("Invalid column type ") + type_name(type) + " at index: " +
                                            std::to_string(col) + ", name: " + (name ? name : "")}));
  }
  return stmt.get_text(col);
}

}  // namespace

Result<std::vector<std::pair<std::string, std::string>>> map_cover_row(db::Statement& stmt) {
  std::vector<std::pair<std::string, std::string>> out;
  // Each row yields one pair; with rows ("a","b") and ("c",NULL), the NULL stops the loop and the
  // whole list is dropped.
  while (ZELVO_TRY(stmt.step())) {
    auto first = ZELVO_TRY(text_column(stmt, 0));
    auto second = ZELVO_TRY(text_column(stmt, 1));
    out.emplace_back(std::move(first), std::move(second));
  }
  return out;
}

Result<std::vector<std::string>> map_text_row(db::Statement& stmt) {
  std::vector<std::string> out;
  while (ZELVO_TRY(stmt.step())) out.push_back(ZELVO_TRY(text_column(stmt, 0)));
  return out;
}

std::int64_t now_millis() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

Status link_item_to_collection(db::Connection& conn, std::int64_t collection_id,
                               std::span<const std::string> item_ids) {
  const std::int64_t now = now_millis();
  auto insert = ZELVO_TRY(conn.prepare(LINK_ITEM_SQL));
  for (const auto& id : item_ids) {
    // The reset lets the one prepared statement run again for the next id; all three parameters
    // are bound anew each time.
    ZELVO_TRY(insert.reset());
    // OR IGNORE makes a pair that is already linked a silent no-op rather than a failure.
    ZELVO_TRY(insert.bind(1, collection_id).bind(2, id).bind(3, now).execute());
  }
  return ok_status();
}

std::string new_random_id() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  // 36 characters of UUID text plus the terminating NUL.
  char text[37];
  uuid_unparse_lower(uuid, text);
  return text;
}

}  // namespace zelvo
