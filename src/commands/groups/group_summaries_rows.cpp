/*
 * Checked column reads for result rows. Each read asks sqlite3_column_type first; on a mismatch it
 * builds an error naming the storage type found, the column index and the column name. The opt_
 * forms return an empty optional for NULL and otherwise defer to the plain read. Text is also
 * checked to be valid UTF-8.
 */
#include "commands/groups/group_summaries_rows.h"

#include "core/unicode.h"

namespace zelvo {
namespace {

const char* storage_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    // SQLITE_NULL and any unknown type code both land here.
    default: return "Null";
  }
}

std::string column_name(const db::Statement& row, int col) {
  const char* name = sqlite3_column_name(row.raw(), col);
  // sqlite3_column_name can return null, for example when memory runs out; the message then shows
  // an empty name.
  return name ? name : "";
}

Error column_type_error(const db::Statement& row, int col, int type) {
  return err(db_error_text(DbError{0, "invalid column type " + std::string(storage_type_name(type)) + " at index " +
                                          std::to_string(col) + ", name " + column_name(row, col)}));
}

int type_of(const db::Statement& row, int col) { return sqlite3_column_type(row.raw(), col); }

}  // namespace

Result<std::int64_t> RowReader::integer(int col) const {
  int type = type_of(m_row, col);
  if (type != SQLITE_INTEGER) return column_type_error(m_row, col, type);
  return m_row.get_int(col);
}

Result<std::optional<std::int64_t>> RowReader::opt_integer(int col) const {
  if (type_of(m_row, col) == SQLITE_NULL) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{ZELVO_TRY(integer(col))};
}

Result<double> RowReader::real(int col) const {
  int type = type_of(m_row, col);
  // An integer column is accepted as well, and get_double converts it.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return column_type_error(m_row, col, type);
  return m_row.get_double(col);
}

Result<std::optional<double>> RowReader::opt_real(int col) const {
  if (type_of(m_row, col) == SQLITE_NULL) return std::optional<double>{};
  return std::optional<double>{ZELVO_TRY(real(col))};
}

Result<std::string> RowReader::text(int col) const {
  int type = type_of(m_row, col);
  if (type != SQLITE_TEXT) return column_type_error(m_row, col, type);
  std::string value = m_row.get_text(col);
  // Text of the right storage type but with invalid UTF-8 fails with its own message instead of a
  // column-type error.
  if (!is_valid_utf8(value))
    return err(db_error_text(
        DbError{0, "invalid UTF-8 text at index " + std::to_string(col) + ", name " + column_name(m_row, col)}));
  return value;
}

Result<std::optional<std::string>> RowReader::opt_text(int col) const {
  if (type_of(m_row, col) == SQLITE_NULL) return std::optional<std::string>{};
  return std::optional<std::string>{ZELVO_TRY(text(col))};
}

}  // namespace zelvo
