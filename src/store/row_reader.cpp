#include "store/row_reader.h"

#include "core/error_text.h"
#include "core/unicode.h"

namespace zelvo {
namespace {

const char* storage_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

Error RowReader::type_error(int col, int type) const {
  const char* name = sqlite3_column_name(m_stmt, col);
  return err(db_error_text(DbError{0, "invalid column type " + std::string(storage_type_name(type)) + " at index " +
                                          std::to_string(col) + ", name " + (name ? name : "")}));
}

Result<std::string_view> RowReader::utf8(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
  std::string_view v(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)));
  if (!is_valid_utf8(v)) {
    const char* name = sqlite3_column_name(m_stmt, col);
    return err(
        db_error_text(DbError{0, "invalid UTF-8 text at index " + std::to_string(col) + ", name " + (name ? name : "")}));
  }
  return v;
}

Result<std::int64_t> RowReader::integer(int col) const {
  int type = sqlite3_column_type(m_stmt, col);
  if (type != SQLITE_INTEGER) return type_error(col, type);
  return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, col));
}

Result<std::optional<std::int64_t>> RowReader::opt_integer(int col) const {
  if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{ZELVO_TRY(integer(col))};
}

Result<double> RowReader::real(int col) const {
  int type = sqlite3_column_type(m_stmt, col);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return type_error(col, type);
  return sqlite3_column_double(m_stmt, col);
}

Result<std::optional<double>> RowReader::opt_real(int col) const {
  if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) return std::optional<double>{};
  return std::optional<double>{ZELVO_TRY(real(col))};
}

Result<std::string_view> RowReader::text_view(int col) const {
  int type = sqlite3_column_type(m_stmt, col);
  if (type != SQLITE_TEXT) return type_error(col, type);
  return utf8(col);
}

Result<std::optional<std::string_view>> RowReader::opt_text_view(int col) const {
  if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) return std::optional<std::string_view>{};
  return std::optional<std::string_view>{ZELVO_TRY(text_view(col))};
}

Result<std::string> RowReader::text(int col) const { return std::string(ZELVO_TRY(text_view(col))); }

Result<std::optional<std::string>> RowReader::opt_text(int col) const {
  auto v = ZELVO_TRY(opt_text_view(col));
  if (!v) return std::optional<std::string>{};
  return std::optional<std::string>{std::string(*v)};
}

}  // namespace zelvo
