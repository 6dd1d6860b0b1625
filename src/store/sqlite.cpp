/*
 * Wraps SQLite's C handles in move-only owners that close or finalize them when they die.
 * Connection::open sets up the process once, opens the file and registers nfc; prepare hands out
 * Statements that borrow the connection's handle, so a Statement must not outlive its Connection.
 * A bind records only its first failing code, and step reports that code before running anything,
 * so a chain of binds needs one check. Every failure becomes an Error through db_error, and
 * write_as_one wraps a callback's statements in BEGIN and COMMIT.
 */
#include "store/sqlite.h"

#include <mutex>

#include "core/unicode.h"

namespace zelvo::db {
namespace {

// nfc(text): the text in the composed normal form, for comparing typed text
// with stored text whichever form either came in. Other values pass as they are.
void nfc_function(sqlite3_context* context, int, sqlite3_value** argv) {
  // Integers, reals, blobs and NULL are passed back unchanged; only text is normalized.
  sqlite3_value* value = argv[0];
  if (sqlite3_value_type(value) != SQLITE_TEXT) return sqlite3_result_value(context, value);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  std::string_view view(text ? text : "", std::size_t(sqlite3_value_bytes(value)));
  // Text that cannot change skips the allocation and is returned as the very same value.
  if (!may_change_in_nfc(view)) return sqlite3_result_value(context, value);
  std::string composed = unicode_nfc(view);
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since `composed` is freed when this function
  // returns.
  sqlite3_result_text64(context, composed.data(), composed.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

Error db_error(sqlite3* db, int rc) {
  // A failed open may give no handle at all; then only the code's generic wording is available.
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // sqlite3_errmsg can lag behind the code for a few paths (e.g. misuse).
  if (msg.empty() || msg == "not an error") msg = sqlite3_errstr(rc);
  return err(db_error_text(DbError{rc, std::move(msg)}));
}

// Matching is by the error's text against SQLite's wording for SQLITE_BUSY, since the Error
// carries no result code here.
bool is_busy(const Error& e) { return e.text == sqlite3_errstr(SQLITE_BUSY); }

Result<Connection> Connection::open(const std::filesystem::path& path, Mode mode) {
  // SQLite counts every allocation under one process-wide mutex unless told
  // not to; nothing here reads those counts, and long lists spent about a
  // tenth of their stepping on them. Only possible before SQLite starts: when
  // something else in the process started it first, the counts stay on.
  static std::once_flag no_memory_counts;
  std::call_once(no_memory_counts, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  // NOMUTEX means SQLite does no locking of its own on this connection, so no two threads may use
  // one connection at once.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  flags |= mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  sqlite3* db = nullptr;
  // SQLite can hand back a handle even when the open fails, so the message is read from it before
  // it is closed.
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    Error e = db_error(db, rc);
    sqlite3_close_v2(db);
    return e;
  }
  sqlite3_extended_result_codes(db, 1);
  // A locked database is retried for up to 5000 ms before a call fails with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  // DETERMINISTIC lets nfc appear in index expressions; INNOCUOUS lets it run from the schema even
  // when the schema is not trusted.
  rc = sqlite3_create_function_v2(db, "nfc", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                  nfc_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Error e = db_error(db, rc);
    sqlite3_close_v2(db);
    return e;
  }
  return Connection(db);
}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    // The handle already held is closed before the other one is taken; the self-move check keeps a
    // handle from closing itself.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = std::exchange(o.m_db, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (m_db) sqlite3_close_v2(m_db);
}

Status Connection::exec(const char* sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string text = msg ? msg : sqlite3_errstr(rc);
    // The message is SQLite's allocation and must be freed with sqlite3_free, which does nothing
    // when msg is null.
    sqlite3_free(msg);
    return err(db_error_text(DbError{rc, std::move(text)}));
  }
  return ok_status();
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* s = nullptr;
  // The length is passed, so the view need not end in a NUL; only the first statement in `sql` is
  // compiled.
  int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &s, nullptr);
  if (rc != SQLITE_OK) return db_error(m_db, rc);
  return Statement(s, m_db);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int Connection::changes() const { return sqlite3_changes(m_db); }

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (m_stmt) sqlite3_finalize(m_stmt);
    m_stmt = std::exchange(o.m_stmt, nullptr);
    m_db = o.m_db;
    // A pending bind failure moves with the handle, so the moved-to statement still refuses to
    // step.
    m_bind_error = o.m_bind_error;
  }
  return *this;
}

Statement::~Statement() {
  if (m_stmt) sqlite3_finalize(m_stmt);
}

namespace {
void keep_first(int& slot, int rc) {
  // Later failures never overwrite the first code; only reset clears it.
  if (slot == SQLITE_OK && rc != SQLITE_OK) slot = rc;
}
}  // namespace

Statement& Statement::bind(int index, std::int64_t v) {
  keep_first(m_bind_error, sqlite3_bind_int64(m_stmt, index, v));
  return *this;
}
Statement& Statement::bind(int index, double v) {
  keep_first(m_bind_error, sqlite3_bind_double(m_stmt, index, v));
  return *this;
}
Statement& Statement::bind(int index, std::string_view v) {
  keep_first(m_bind_error,
             sqlite3_bind_text64(m_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, std::nullptr_t) {
  keep_first(m_bind_error, sqlite3_bind_null(m_stmt, index));
  return *this;
}
Statement& Statement::bind_blob(int index, const void* data, std::size_t size) {
  keep_first(m_bind_error, sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT));
  return *this;
}

Result<bool> Statement::step() {
  // For example, binding index 9 on a three-parameter statement yields SQLITE_RANGE, and this step
  // then fails with it without running the statement.
  if (m_bind_error != SQLITE_OK) return db_error(m_db, m_bind_error);
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return db_error(m_db, rc);
}

Result<int> Statement::execute() {
  for (;;) {
    auto r = step();
    if (!r) return r.take_error();
    if (!*r) break;
  }
  // This is the connection's count for the most recently completed INSERT, UPDATE or DELETE, not a
  // count kept for this statement.
  return sqlite3_changes(m_db);
}

Status Statement::reset() {
  // sqlite3_reset repeats the last step's failure. The bind error is cleared either way, and the
  // bindings are kept.
  int rc = sqlite3_reset(m_stmt);
  m_bind_error = SQLITE_OK;
  if (rc != SQLITE_OK) return db_error(m_db, rc);
  return ok_status();
}

bool Statement::is_null(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
std::int64_t Statement::get_int(int col) const { return sqlite3_column_int64(m_stmt, col); }
double Statement::get_double(int col) const { return sqlite3_column_double(m_stmt, col); }
std::string Statement::get_text(int col) const {
  // The text is read before its byte count so that the count is that of the UTF-8 form; a NULL
  // column gives an empty string.
  const unsigned char* t = sqlite3_column_text(m_stmt, col);
  int n = sqlite3_column_bytes(m_stmt, col);
  return t ? std::string(reinterpret_cast<const char*>(t), n) : std::string();
}
std::optional<std::string> Statement::get_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_text(col);
}
std::optional<std::int64_t> Statement::get_opt_int(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_int(col);
}
int Statement::column_count() const { return sqlite3_column_count(m_stmt); }

Status write_as_one(Connection& conn, const std::function<Status()>& fn) {
  ZELVO_TRY(conn.exec("BEGIN"));
  Status done = fn();
  // SQLite may have ended the transaction itself (a full disk, an I/O error).
  if (sqlite3_get_autocommit(conn.raw())) return done;
  Status committed = conn.exec("COMMIT");
  if (!committed.ok()) {
    (void)conn.exec("ROLLBACK");
    // The callback's own error is reported ahead of the commit's.
    return done.ok() ? committed : done;
  }
  return done;
}

}  // namespace zelvo::db
