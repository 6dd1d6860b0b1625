/*
 * Builds a throwaway library for tests. The constructor makes a unique temporary folder, runs the
 * real setup on its data subfolder, and publishes the resulting state through slot and services.
 * The destructor unpublishes and deletes everything again. insert_item writes rows straight into
 * items under the db lock. write_thumb and write_original look up the current library's folders on
 * each call, so after put_library swaps the library they write into the new one.
 */
#include "support/temp_library.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "store/library_db.h"
#include "store/setup.h"

namespace zelvo::testing {

namespace {

std::filesystem::path make_temp_root() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX inside the buffer, so afterwards pattern holds the name
  // of the folder it created.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::filesystem::path write_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes) {
  auto path = dir / std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream stays failed after a failed open or a failed write, so this one check covers both.
  if (!out) throw std::runtime_error("could not write " + path.string());
  return path;
}

}  // namespace

std::string make_test_id() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t salt = std::random_device{}();
  // The counter is shared by every caller in the process, and the atomic increment gives each call
  // a distinct n. The salt and pid fields tell runs and processes apart. The fixed "4" and "8"
  // keep the UUID shape.
  std::uint64_t n = ++counter;
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012llx", static_cast<unsigned>(salt & 0xffffffffu),
                static_cast<unsigned>((salt >> 32) & 0xffffu), static_cast<unsigned>((salt >> 48) & 0xfffu),
                static_cast<unsigned>(::getpid() & 0xfff), static_cast<unsigned long long>(n));
  return text;
}

// m_root is declared before m_data_dir, so it is already set when m_data_dir is built from it.
TempLibrary::TempLibrary() : m_root(make_temp_root()), m_data_dir(m_root / "data") {
  auto made = setup_app_in(m_data_dir);
  if (!made) throw std::runtime_error("setup failed: " + made.error().text);
  state = std::move(made).value();
  // The slot is filled before services points at it, so services never sees an empty slot.
  slot.set(state);
  services.state = &slot;
}

TempLibrary::~TempLibrary() {
  // The slot is cleared before the state is dropped. The error_code form of remove_all keeps a
  // failed delete from throwing out of the destructor.
  slot.set(nullptr);
  state.reset();
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
}

std::string TempLibrary::insert_item(ItemRow row) {
  if (row.id.empty()) row.id = make_test_id();
  if (row.hash.empty()) row.hash = "hash-" + row.id;
  auto db = lock_db(*state);
  if (!db) throw std::runtime_error(db.error().text);
  auto stmt = db->conn().prepare(
      "INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, note, source_url, "
      "favorite, created_at, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  if (!stmt) throw std::runtime_error(stmt.error().text);
  stmt->bind(1, row.id).bind(2, row.title).bind(3, row.ext).bind(4, row.thumb_ext).bind(5, row.width);
  stmt->bind(6, row.height).bind(7, row.size_bytes).bind(8, row.hash).bind(9, row.palette).bind(10, row.note);
  // favorite is stored as the integer 1 or 0.
  stmt->bind(11, row.source_url).bind(12, std::int64_t{row.favorite ? 1 : 0}).bind(13, row.created_at);
  stmt->bind(14, row.deleted_at);
  auto done = stmt->execute();
  if (!done) throw std::runtime_error(done.error().text);
  return row.id;
}

std::filesystem::path TempLibrary::write_thumb(std::string_view file_name, std::string_view bytes) {
  return write_file(current_thumbs_dir(*state), file_name, bytes);
}

std::filesystem::path TempLibrary::write_original(std::string_view file_name, std::string_view bytes) {
  return write_file(current_originals_dir(*state), file_name, bytes);
}

std::int64_t saves_in(AppState& state) {
  auto db = lock_db(state);
  // The function answers -1 for any failure: taking the lock, preparing the query, or stepping it.
  if (!db.ok()) return -1;
  auto stmt = db->conn().prepare("SELECT COUNT(*) FROM items");
  if (!stmt.ok() || !stmt->step().ok()) return -1;
  return stmt->get_int(0);
}

void put_library(AppState& state, const std::filesystem::path& folder) {
  if (auto made = create_library_dirs(folder); !made) throw std::runtime_error(made.error().text);
  // The new connection is opened before the db lock is taken, so the lock is held only for the
  // swap itself.
  auto conn = open_library_database(folder);
  if (!conn) throw std::runtime_error(conn.error().text);
  auto db = lock_db(state);
  if (!db) throw std::runtime_error(db.error().text);
  db->replace(std::move(conn).value(), folder);
}

}  // namespace zelvo::testing
