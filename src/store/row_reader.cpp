/*
 * Reads typed values from SQLite result rows. RowReader reads the current row of a live statement,
 * refusing a storage type other than the one asked for and text that is not valid UTF-8. RowCopies
 * packs whole rows into one byte string, and RowCopyReader walks that string row by row with
 * next(). RowCopyReader then gives integer and text values with the same checks and error texts,
 * using its column names in place of the statement's.
 */
#include "store/row_reader.h"

#include <cstring>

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

Error column_type_error(int col, const char* name, int type) {
  // The error code is 0. The column name falls back to an empty string when SQLite gives none.
  return err(db_error_text(DbError{0, "invalid column type " + std::string(storage_type_name(type)) + " at index " +
                                          std::to_string(col) + ", name " + (name ? name : "")}));
}

Error column_utf8_error(int col, const char* name) {
  return err(
      db_error_text(DbError{0, "invalid UTF-8 text at index " + std::to_string(col) + ", name " + (name ? name : "")}));
}

Error RowReader::type_error(int col, int type) const {
  return column_type_error(col, sqlite3_column_name(m_stmt, col), type);
}

Result<std::string_view> RowReader::utf8(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
  // sqlite3_column_text is called before sqlite3_column_bytes so the length matches the text form.
  // A null pointer, such as for an empty value, becomes an empty view of that length.
  std::string_view v(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)));
  if (!is_valid_utf8(v)) return column_utf8_error(col, sqlite3_column_name(m_stmt, col));
  return v;
}

Result<std::int64_t> RowReader::integer(int col) const {
  int type = sqlite3_column_type(m_stmt, col);
  if (type != SQLITE_INTEGER) return type_error(col, type);
  return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, col));
}

Result<std::optional<std::int64_t>> RowReader::opt_integer(int col) const {
  // NULL is checked first, so only a non-NULL value of the wrong type fails.
  if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{ZELVO_TRY(integer(col))};
}

Result<double> RowReader::real(int col) const {
  int type = sqlite3_column_type(m_stmt, col);
  // An INTEGER is accepted too and read as a double.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return type_error(col, type);
  return sqlite3_column_double(m_stmt, col);
}

Result<std::optional<double>> RowReader::opt_real(int col) const {
  if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) return std::optional<double>{};
  return std::optional<double>{ZELVO_TRY(real(col))};
}

Result<std::string_view> RowReader::text_view(int col) const {
  int type = sqlite3_column_type(m_stmt, col);
  // Only the TEXT storage type passes, so a number stored in the column is a type error rather
  // than being converted.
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

// A copied row: per column one byte of storage type, then for an integer its
// 8 bytes, for text its length in 4 bytes and its bytes; nothing else.
void RowCopies::add(sqlite3_stmt* stmt, int columns) {
  for (int col = 0; col < columns; ++col) {
    const int type = sqlite3_column_type(stmt, col);
    m_data.push_back(static_cast<char>(type));
    if (type == SQLITE_INTEGER) {
      const std::int64_t v = sqlite3_column_int64(stmt, col);
      // The 8 bytes are in the host's byte order; next() reads them back with memcpy.
      m_data.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type == SQLITE_TEXT) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      const auto size = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, col));
      m_data.append(reinterpret_cast<const char*>(&size), sizeof size);
      // With a null pointer, zero bytes of the recorded length are written, so the length prefix
      // still matches what follows.
      if (p) m_data.append(p, size);
      else m_data.append(size, '\0');
    }
  }
  ++m_rows;
}

RowCopyReader::RowCopyReader(std::vector<std::string> names)
    : m_names(std::move(names)), m_columns(m_names.size()) {}

bool RowCopyReader::next(std::string_view data, std::size_t& at) {
  if (at >= data.size()) return false;
  const char* p = data.data() + at;
  for (auto& c : m_columns) {
    // Columns are read back in the order add() wrote them. Text is viewed inside `data`, so `data`
    // must outlive every view handed out.
    c.type = static_cast<unsigned char>(*p++);
    if (c.type == SQLITE_INTEGER) {
      std::memcpy(&c.integer, p, sizeof c.integer);
      p += sizeof c.integer;
    } else if (c.type == SQLITE_TEXT) {
      std::uint32_t size = 0;
      std::memcpy(&size, p, sizeof size);
      p += sizeof size;
      c.text = std::string_view(p, size);
      p += size;
    }
  }
  // For a row of one integer and the text "ab", 1+8 bytes and then 1+4+2 bytes are read, so `at`
  // moves from 0 to 16.
  at = static_cast<std::size_t>(p - data.data());
  return true;
}

Result<std::int64_t> RowCopyReader::integer(int col) const {
  const Column& c = m_columns[col];
  // The error names the column by m_names, which has one name per column, in the same order.
  if (c.type != SQLITE_INTEGER) return column_type_error(col, m_names[col].c_str(), c.type);
  return c.integer;
}

Result<std::optional<std::int64_t>> RowCopyReader::opt_integer(int col) const {
  if (m_columns[col].type == SQLITE_NULL) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{ZELVO_TRY(integer(col))};
}

Result<std::string_view> RowCopyReader::text_view(int col) const {
  const Column& c = m_columns[col];
  if (c.type != SQLITE_TEXT) return column_type_error(col, m_names[col].c_str(), c.type);
  if (!is_valid_utf8(c.text)) return column_utf8_error(col, m_names[col].c_str());
  return c.text;
}

Result<std::optional<std::string_view>> RowCopyReader::opt_text_view(int col) const {
  if (m_columns[col].type == SQLITE_NULL) return std::optional<std::string_view>{};
  return std::optional<std::string_view>{ZELVO_TRY(text_view(col))};
}

}  // namespace zelvo
