// The file-name rule: what a title or a name may look like on disk.
#include <cstdint>
#include <string>
#include <vector>

#include "store/store_helpers.h"

namespace zelvo {

namespace {

constexpr std::size_t MAX_CHARS = 120;

// Decodes UTF-8; a byte that starts no valid sequence becomes U+FFFD.
std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool good = len > 0 && i + len <= s.size();
    for (int k = 1; good && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (good) {
      // Overlong forms, surrogates and values past U+10FFFF are not characters.
      static constexpr char32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < MIN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) good = false;
    }
    if (!good) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<std::size_t>(len);
    }
  }
  return out;
}

std::size_t utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Unicode White_Space.
bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_replaced(char32_t c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    default: return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Decoding only the ends would do, but names are short.
  std::vector<char32_t> chars = decode(text);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && is_white(chars[begin])) ++begin;
  while (end > begin && is_white(chars[end - 1])) --end;
  std::size_t lead = 0, trail = 0;
  for (std::size_t i = 0; i < begin; ++i) lead += utf8_len(chars[i]);
  for (std::size_t i = end; i < chars.size(); ++i) trail += utf8_len(chars[i]);
  // White space is always valid UTF-8, so its byte length is its encoded length.
  return text.substr(lead, text.size() - lead - trail);
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : decode(text)) encode(c, out);
  return out;
}

std::string sanitize_file_name(std::string_view text, std::size_t reserved_bytes) {
  std::vector<char32_t> chars = decode(text);
  for (char32_t& c : chars)
    if (is_replaced(c)) c = '-';

  std::size_t begin = 0, end = chars.size();
  while (begin < end && is_white(chars[begin])) ++begin;
  while (end > begin && is_white(chars[end - 1])) --end;
  while (begin < end && chars[begin] == '.') ++begin;
  while (end > begin && chars[end - 1] == '.') --end;
  if (begin == end) return "image";
  if (end - begin > MAX_CHARS) end = begin + MAX_CHARS;

  // A file name holds at most 255 bytes; leave room for what the caller adds.
  const std::size_t budget =
      reserved_bytes < FILE_NAME_MAX_BYTES ? FILE_NAME_MAX_BYTES - reserved_bytes : 0;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (!out.empty() && out.size() + utf8_len(chars[i]) > budget) break;
    encode(chars[i], out);
  }
  return out;
}

}  // namespace zelvo
