/*
 * Decides whether a proposed title is machine-made by counting hex digits, ASCII digits and ASCII
 * letters among its characters, with separators left out. clean_import_title then stores such a
 * title as empty and keeps any other one trimmed.
 */
#include "commands/imports/import_title.h"

#include <cstdint>
#include <vector>

#include "core/unicode.h"

namespace zelvo {
namespace {

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex_digit(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_separator(char32_t c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }

}  // namespace

bool looks_generated(std::string_view title) {
  const std::string_view trimmed = trim_white_space(title);
  const auto t = decode_utf8_lossy(trimmed);
  if (t.empty()) return true;

  std::vector<char32_t> c;
  bool t_has_space_or_separator = false;
  for (char32_t ch : t) {
    if (is_white_space(ch) || ch == '-' || ch == '.' || ch == '_') t_has_space_or_separator = true;
    if (!is_separator(ch)) c.push_back(ch);
  }

  std::size_t hex = 0, digits = 0, letters = 0;
  for (char32_t ch : c) {
    if (is_hex_digit(ch)) ++hex;
    if (is_ascii_digit(ch)) ++digits;
    if (is_ascii_letter(ch)) ++letters;
  }
  const std::size_t n = c.size();
  // A digest of at least 16 hex characters matches, and so does any 16-letter word made only of a
  // to f.
  if (n >= 16 && hex == n) return true;
  if (n >= 8 && digits == n) return true;
  // This catches a token of at least 20 letters and digits with no separator, where digits make up
  // at least a fifth: 16 letters and 4 digits pass (5*4 = 20), but 17 letters and 3 digits do not.
  if (!t_has_space_or_separator && n >= 20 && letters + digits == n && letters >= 1 && 5 * digits >= n) return true;
  return false;
}

std::string clean_import_title(std::string_view title) {
  if (looks_generated(title)) return {};
  return std::string(trim_white_space(title));
}

}  // namespace zelvo
