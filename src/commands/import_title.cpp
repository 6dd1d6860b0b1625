/*
 * Cleans an imported title. The text is decoded leniently, trimmed of Unicode white space, and
 * dropped entirely when it looks machine-made, such as long hex strings, digit runs or long mixed
 * letter and digit tokens. In that case the answer is an empty string.
 */
#include "commands/import_title.h"

#include <cstdint>
#include <vector>

namespace zelvo {
namespace {

// One decoded character and where its bytes sit in the text.
struct Char {
  char32_t cp;
  std::size_t begin;
  std::size_t end;
};

// Lenient UTF-8 decoding: a byte that starts no valid sequence counts as one
// replacement character, so every text has a character count.
std::vector<Char> decode_utf8(std::string_view s) {
  std::vector<Char> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
      len = 1, cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    }
    // A sequence cut off by the end of the text, or a leading byte of no known form, is invalid.
    bool valid = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, values above U+10FFFF and surrogates are rejected. For C0 80 the value 0 is
    // below 0x80, so C0 becomes one U+FFFD and the lone 80 becomes another.
    if (valid && len > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) len = 1, cp = 0xFFFD;
    out.push_back({cp, i, i + len});
    i += len;
  }
  return out;
}

// The Unicode White_Space property.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex_digit(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_separator(char32_t c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }

}  // namespace

std::string trim_unicode_space(std::string_view text) {
  const auto chars = decode_utf8(text);
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && is_unicode_space(chars[first].cp)) ++first;
  while (last > first && is_unicode_space(chars[last - 1].cp)) --last;
  if (first == last) return {};
  // Slices the original bytes from the first kept character's start to the last kept character's
  // end, so the inner text is unchanged.
  return std::string(text.substr(chars[first].begin, chars[last - 1].end - chars[first].begin));
}

bool looks_generated(std::string_view title) {
  const std::string trimmed = trim_unicode_space(title);
  const auto t = decode_utf8(trimmed);
  if (t.empty()) return true;

  std::vector<char32_t> c;
  bool t_has_space_or_separator = false;
  for (const Char& ch : t) {
    // Any Unicode space counts as a break for the last rule. is_separator removes only ASCII
    // space, '-', '.' and '_', so other spaces stay in `c` and fail all three tests.
    if (is_unicode_space(ch.cp) || ch.cp == '-' || ch.cp == '.' || ch.cp == '_') t_has_space_or_separator = true;
    if (!is_separator(ch.cp)) c.push_back(ch.cp);
  }

  std::size_t hex = 0, digits = 0, letters = 0;
  for (char32_t ch : c) {
    if (is_hex_digit(ch)) ++hex;
    if (is_ascii_digit(ch)) ++digits;
    if (is_ascii_letter(ch)) ++letters;
  }
  const std::size_t n = c.size();
  // Examples: 16 or more hex digits once separators are gone; "12345678"; or one unbroken token of
  // 20 characters with 16 letters and 4 digits, since 5×4 ≥ 20.
  if (n >= 16 && hex == n) return true;
  if (n >= 8 && digits == n) return true;
  if (!t_has_space_or_separator && n >= 20 && letters + digits == n && letters >= 1 && 5 * digits >= n) return true;
  return false;
}

std::string clean_import_title(std::string_view title) {
  if (looks_generated(title)) return {};
  return trim_unicode_space(title);
}

}  // namespace zelvo
