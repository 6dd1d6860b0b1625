/*
 * Byte-level helpers: ASCII lowering that keeps every byte position, the first UTF-8 word of the
 * trimmed text, and a prefix test.
 */
#include "web/text.h"

namespace zelvo::web {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

std::string_view first_word(std::string_view text) {
  std::string_view t = trim_white_space(text);
  std::size_t i = 0;
  while (i < t.size()) {
    Utf8Char c = decode_utf8(t, i);
    // A byte that does not decode (size 0) never ends the word.
    if (c.size != 0 && is_white_space(c.code_point)) break;
    i += c.step();
  }
  return t.substr(0, i);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace zelvo::web
