#pragma once
// A thin RAII layer over SQLite: connections, prepared statements, binding and
// reading. Failures are values carrying SQLite's own message (db_error_text).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error_text.h"
#include "core/result.h"

namespace zelvo::db {

template <class T>
using DbResult = Result<T>;  // the error text is db_error_text of the failure

class Statement;

class Connection {
 public:
  enum class Mode { ReadWriteCreate, ReadOnly };
  static Result<Connection> open(const std::filesystem::path& path, Mode mode = Mode::ReadWriteCreate);

  Connection() = default;
  Connection(Connection&& o) noexcept : m_db(std::exchange(o.m_db, nullptr)) {}
  Connection& operator=(Connection&& o) noexcept;
  ~Connection();

  // Runs a batch of statements (no results).
  Status exec(const char* sql);
  Result<Statement> prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;
  sqlite3* raw() const { return m_db; }
  explicit operator bool() const { return m_db != nullptr; }

 private:
  explicit Connection(sqlite3* db) : m_db(db) {}
  sqlite3* m_db = nullptr;
};

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& o) noexcept : m_stmt(std::exchange(o.m_stmt, nullptr)), m_db(o.m_db) {}
  Statement& operator=(Statement&& o) noexcept;
  ~Statement();

  // Binding, 1-based like SQLite. Chainable.
  Statement& bind(int index, std::int64_t v);
  Statement& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
  Statement& bind(int index, double v);
  Statement& bind(int index, std::string_view v);
  Statement& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
  Statement& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
  Statement& bind(int index, std::nullptr_t);
  template <class T>
  Statement& bind(int index, const std::optional<T>& v) {
    return v ? bind(index, *v) : bind(index, nullptr);
  }
  Statement& bind_blob(int index, const void* data, std::size_t size);

  // Steps once: true when a row is ready, false when done.
  Result<bool> step();
  // Runs to the end, for statements that give no rows; the number of changed rows.
  Result<int> execute();
  Status reset();  // for running a prepared statement again; bindings stay

  // Reading the current row, 0-based.
  bool is_null(int col) const;
  std::int64_t get_int(int col) const;
  double get_double(int col) const;
  std::string get_text(int col) const;
  std::optional<std::string> get_opt_text(int col) const;
  std::optional<std::int64_t> get_opt_int(int col) const;
  int column_count() const;

  sqlite3_stmt* raw() const { return m_stmt; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* s, sqlite3* db) : m_stmt(s), m_db(db) {}
  sqlite3_stmt* m_stmt = nullptr;
  sqlite3* m_db = nullptr;
  int m_bind_error = SQLITE_OK;
};

// The error of the last failed call on db with result code rc.
Error db_error(sqlite3* db, int rc);

// Whether a failure is SQLite's "database is locked": another connection held
// the database past the busy timeout. The file may be perfectly sound.
bool is_busy(const Error& e);

// Runs a command's statements as one write: one flush to disk, and a run
// killed midway leaves all of them or none. A failing statement still ends
// the command with its error and keeps what ran before it, as without the
// transaction (unless SQLite itself undid the write: a full disk, an I/O error).
Status write_as_one(Connection& conn, const std::function<Status()>& fn);

// Runs `sql` once for each of `values`, as one write (write_as_one);
// `bind(stmt, value)` binds one run's parameters. A list changed by one
// command: one flush to disk, not one per entry.
template <class Values, class Bind>
Status write_each(Connection& conn, std::string_view sql, const Values& values, Bind bind) {
  auto stmt = ZELVO_TRY(conn.prepare(sql));
  return write_as_one(conn, [&]() -> Status {
    for (const auto& value : values) {
      ZELVO_TRY(stmt.reset());
      bind(stmt, value);
      ZELVO_TRY(stmt.execute());
    }
    return ok_status();
  });
}

}  // namespace zelvo::db
