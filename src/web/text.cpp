#include "web/text.h"

#include <cstdint>

namespace zelvo::web {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Decodes one UTF-8 sequence at text[i]; answers its length, or 0 when the
// bytes there are not a valid sequence.
std::size_t decode_at(std::string_view text, std::size_t i, char32_t& out) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
  const std::size_t left = text.size() - i;
  const std::uint8_t c0 = b(0);
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2, cp = c0 & 0x1F, min = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3, cp = c0 & 0x0F, min = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4, cp = c0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

// The code point that ends just before `end`, and its length (0 when invalid).
std::size_t decode_before(std::string_view text, std::size_t end, char32_t& out) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80) break;
  }
  if (start == end) return 0;
  std::size_t len = decode_at(text, start, out);
  return len == end - start ? len : 0;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool has_unicode_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    std::size_t len = decode_at(text, i, c);
    if (len == 0) {
      ++i;
      continue;
    }
    if (is_unicode_space(c)) return true;
    i += len;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    std::size_t len = decode_at(text, begin, c);
    if (len == 0 || !is_unicode_space(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    char32_t c = 0;
    std::size_t len = decode_before(text, end, c);
    if (len == 0 || !is_unicode_space(c)) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

std::string_view first_word(std::string_view text) {
  std::string_view t = trim(text);
  std::size_t i = 0;
  while (i < t.size()) {
    char32_t c = 0;
    std::size_t len = decode_at(t, i, c);
    if (len == 0) {
      ++i;
      continue;
    }
    if (is_unicode_space(c)) break;
    i += len;
  }
  return t.substr(0, i);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = 0;
    std::size_t len = decode_at(bytes, i, c);
    if (len == 0) {
      out += REPLACEMENT;
      ++i;
      continue;
    }
    out.append(bytes.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace zelvo::web
