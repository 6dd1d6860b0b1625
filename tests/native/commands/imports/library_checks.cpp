/*
 * Reads back, for tests, what an import left in a library: item rows, the sorted names in a folder
 * and a save's membership in a collection, plus a helper that inserts a collection row. Database
 * helpers either lock the current library's connection through the app state or open a library's
 * database file read-only. Each failed Result is turned into a thrown runtime_error by must, so a
 * test stops at the first failed step instead of checking every call.
 */
#include "library_checks.h"

#include <algorithm>
#include <stdexcept>

#include "store/library_db.h"

namespace zelvo::testing {
namespace {

// Unwraps a Result: on failure throws std::runtime_error carrying the error text, otherwise moves
// the value out.
template <class T>
T must(Result<T> r) {
  if (!r.ok()) throw std::runtime_error(r.error().text);
  return std::move(r).value();
}

std::vector<StoredRow> read_rows(db::Connection& conn) {
  // Ordering by created_at and then id keeps saves with equal created_at in a stable order.
  // Columns are read by position below, so the SELECT list and the getters must stay in the same
  // order.
  auto stmt = must(conn.prepare(
      "SELECT id, title, ext, thumb_ext, hash, palette, source_url, width, height, size_bytes, created_at, "
      "deleted_at FROM items ORDER BY created_at, id"));
  std::vector<StoredRow> rows;
  while (must(stmt.step())) {
    StoredRow r;
    r.id = stmt.get_text(0);
    r.title = stmt.get_text(1);
    r.ext = stmt.get_text(2);
    r.thumb_ext = stmt.get_text(3);
    r.hash = stmt.get_text(4);
    r.palette = stmt.get_text(5);
    r.source_url = stmt.get_text(6);
    r.width = stmt.get_int(7);
    r.height = stmt.get_int(8);
    r.size_bytes = stmt.get_int(9);
    r.created_at = stmt.get_int(10);
    // deleted_at can be NULL, so it is read as an optional rather than an integer.
    r.deleted_at = stmt.get_opt_int(11);
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

std::vector<StoredRow> stored_rows(AppState& state) {
  // The lock held by db covers the whole read of the current library's connection.
  auto db = must(lock_db(state));
  return read_rows(db.conn());
}

std::vector<StoredRow> stored_rows_at(const std::filesystem::path& library_dir) {
  auto conn = must(db::Connection::open(library_dir / DB_FILE, db::Connection::Mode::ReadOnly));
  return read_rows(conn);
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload means a missing or unreadable folder yields an empty list instead of
  // throwing.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::int64_t make_collection(AppState& state, const std::string& name) {
  auto db = must(lock_db(state));
  // created_at is fixed at 1, so rows made here all share the same creation time.
  auto stmt = must(db.conn().prepare("INSERT INTO collections (name, created_at) VALUES (?1, 1)"));
  stmt.bind(1, name);
  must(stmt.execute());
  // Read on the same locked connection right after the insert, so it is the id of the row just
  // added.
  return db.conn().last_insert_rowid();
}

std::optional<std::int64_t> membership(AppState& state, std::int64_t collection_id, const std::string& item_id) {
  auto db = must(lock_db(state));
  auto stmt =
      must(db.conn().prepare("SELECT added_at FROM collection_items WHERE collection_id = ?1 AND item_id = ?2"));
  stmt.bind(1, collection_id).bind(2, item_id);
  // No matching row means the save is not in that collection.
  if (!must(stmt.step())) return std::nullopt;
  return stmt.get_int(0);
}

}  // namespace zelvo::testing
