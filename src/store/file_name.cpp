// The file-name rule: what a title or a name may look like on disk.
#include <string>
#include <vector>

#include "core/unicode.h"
#include "store/store_helpers.h"

namespace zelvo {

namespace {

constexpr std::size_t MAX_CHARS = 120;

bool is_replaced(char32_t c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    default: return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

}  // namespace

std::string sanitize_file_name(std::string_view text, std::size_t reserved_bytes) {
  std::vector<char32_t> chars = decode_utf8_lossy(text);
  for (char32_t& c : chars)
    if (is_replaced(c)) c = '-';

  std::size_t begin = 0, end = chars.size();
  while (begin < end && is_white_space(chars[begin])) ++begin;
  while (end > begin && is_white_space(chars[end - 1])) --end;
  while (begin < end && chars[begin] == '.') ++begin;
  while (end > begin && chars[end - 1] == '.') --end;
  if (begin == end) return "image";
  if (end - begin > MAX_CHARS) end = begin + MAX_CHARS;

  // A file name holds at most 255 bytes; leave room for what the caller adds.
  const std::size_t budget =
      reserved_bytes < FILE_NAME_MAX_BYTES ? FILE_NAME_MAX_BYTES - reserved_bytes : 0;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (!out.empty() && out.size() + utf8_size(chars[i]) > budget) break;
    append_utf8(out, chars[i]);
  }
  return out;
}

}  // namespace zelvo
