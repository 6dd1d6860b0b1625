#pragma once
// Typed reads of one result row: a column must hold the storage type its field
// expects, or the read fails with the database's column-type error (index,
// name and the type found); text must be UTF-8. Nothing is converted, except
// an integer read as a real.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

// The errors of a column read: a storage type other than the one expected,
// and text that is not UTF-8; `name` is the column's name.
Error column_type_error(int col, const char* name, int type);
Error column_utf8_error(int col, const char* name);

class RowReader {
 public:
  explicit RowReader(const db::Statement& row) : m_row(row), m_stmt(row.raw()) {}

  Result<std::int64_t> integer(int col) const;
  Result<std::optional<std::int64_t>> opt_integer(int col) const;
  // A real column; an integer column is converted.
  Result<double> real(int col) const;
  Result<std::optional<double>> opt_real(int col) const;
  Result<std::string> text(int col) const;
  Result<std::optional<std::string>> opt_text(int col) const;
  // The text without a copy, valid until the statement steps again (long lists
  // read row after row into the same strings).
  Result<std::string_view> text_view(int col) const;
  Result<std::optional<std::string_view>> opt_text_view(int col) const;

 private:
  Error type_error(int col, int type) const;
  Result<std::string_view> utf8(int col) const;

  const db::Statement& m_row;
  sqlite3_stmt* m_stmt;
};

// Rows copied out of their statement into one buffer, so that another thread
// can read them while the statement steps on (a long list read on one thread
// and written on another).
class RowCopies {
 public:
  // Copies the current row of `stmt`: each column's storage type and its
  // integer or text; a real or a blob only by its type.
  void add(sqlite3_stmt* stmt, int columns);
  std::size_t bytes() const { return m_data.size(); }
  std::size_t rows() const { return m_rows; }
  std::string_view data() const { return m_data; }
  void clear() {
    m_data.clear();
    m_rows = 0;
  }

 private:
  std::string m_data;
  std::size_t m_rows = 0;
};

// Reads copied rows one after another, with the checks and errors of RowReader.
class RowCopyReader {
 public:
  // `names`: the statement's column names, one per column copied.
  explicit RowCopyReader(std::vector<std::string> names);

  // Moves to the row at `at` in `data` and past it; false at the end.
  bool next(std::string_view data, std::size_t& at);

  Result<std::int64_t> integer(int col) const;
  Result<std::optional<std::int64_t>> opt_integer(int col) const;
  // Valid while the buffer read from is.
  Result<std::string_view> text_view(int col) const;
  Result<std::optional<std::string_view>> opt_text_view(int col) const;

 private:
  struct Column {
    int type = 0;
    std::int64_t integer = 0;
    std::string_view text;
  };
  std::vector<std::string> m_names;
  std::vector<Column> m_columns;
};

}  // namespace zelvo
