#pragma once
// Typed reads of one result row: a column must hold the storage type its field
// expects, or the read fails with the database's column-type error (index,
// name and the type found); text must be UTF-8. Nothing is converted, except
// an integer read as a real.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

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

}  // namespace zelvo
