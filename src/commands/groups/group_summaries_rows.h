#pragma once
// Typed reads of one result row for the collection and board statements: a
// column must hold the storage type its field expects, or the read fails with
// the database's column-type error (index, name and the type found).
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

class RowReader {
 public:
  explicit RowReader(const db::Statement& row) : m_row(row) {}

  Result<std::int64_t> integer(int col) const;
  Result<std::optional<std::int64_t>> opt_integer(int col) const;
  // A real column; an integer column is converted.
  Result<double> real(int col) const;
  Result<std::optional<double>> opt_real(int col) const;
  Result<std::string> text(int col) const;
  Result<std::optional<std::string>> opt_text(int col) const;

 private:
  const db::Statement& m_row;
};

}  // namespace zelvo
