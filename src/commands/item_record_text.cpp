/*
 * Unicode text helpers over UTF-8 bytes: a strict validator, the White_Space test, trimming and
 * word splitting that step one code point at a time through next_char, and lower-casing with an
 * ASCII fast path and GLib for the rest. next_char trusts its input, so trimming and splitting
 * expect text that is already valid UTF-8.
 */
#include "commands/item_record_text.h"

#include <glib.h>

namespace zelvo {
namespace {

// Decodes one character at text[i] (valid UTF-8) and advances i.
char32_t next_char(std::string_view text, std::size_t& i) {
  auto b = static_cast<unsigned char>(text[i]);
  // The length comes from the lead byte alone. For example, 0xE2 0x80 0x83 is three bytes: (0x2 <<
  // 12) | (0x00 << 6) | 0x03 = U+2003, which is_unicode_space accepts.
  int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  // Continuation bytes beyond the end of text are not read.
  for (int k = 1; k < len && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += len;
  return c;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  // Our own check: GLib's validator refuses NUL, which is valid UTF-8.
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto cont = [&](std::size_t k) { return k < n && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
  while (i < n) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!cont(i + 1)) return false;
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (!cont(i + 1) || !cont(i + 2)) return false;
      auto b1 = static_cast<unsigned char>(text[i + 1]);
      if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F)) return false;  // overlong, surrogate
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
      auto b1 = static_cast<unsigned char>(text[i + 1]);
      if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F)) return false;  // overlong, above U+10FFFF
      i += 4;
    } else {
      // Lead bytes 0xC0 and 0xC1, which only start overlong forms, bytes from 0xF5 up, and stray
      // continuation bytes all end here.
      return false;
    }
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_unicode_space(next_char(text, next))) break;
    start = next;
  }
  std::size_t end = start;
  std::size_t i = start;
  // end moves past each non-space character, so trailing spaces stay outside the view. When every
  // character is a space, end stays at start and the view is empty.
  while (i < text.size()) {
    if (!is_unicode_space(next_char(text, i))) end = i;
  }
  return text.substr(start, end - start);
}

std::vector<std::string_view> split_unicode_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  std::size_t word_start = std::string_view::npos;
  while (i < text.size()) {
    std::size_t at = i;
    bool space = is_unicode_space(next_char(text, i));
    // A word closes at the first space after it. Further spaces in the run add nothing, because
    // word_start is then npos.
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  // A word that reaches the end of text has no closing space, so it is added here.
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

std::string unicode_lower(std::string_view text) {
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  // Pure ASCII is lowered byte by byte without GLib; for example, "Tag" becomes "tag".
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  // GLib returns a newly allocated NUL-terminated string, which is copied into out and then freed.
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(lower);
  g_free(lower);
  return out;
}

}  // namespace zelvo
