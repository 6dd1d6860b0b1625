/*
 * Writes JSON text byte by byte into a JsonText buffer, then wraps the buffer as a binary Json
 * tagged with its own subtype, so an answer carries finished text in place of a tree.
 * is_written_json recognises that tag and written_json_text reads the bytes back.
 */
#include "core/json_text.h"

#include <charconv>

namespace zelvo {
namespace {

// The binary subtype that marks a written value; no command answers bytes of its own.
constexpr std::uint64_t WRITTEN_SUBTYPE = 0x7a;

// Bytes that a JSON string cannot carry as they are: '"', '\\' and controls.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void append_json_string(JsonText& out, std::string_view text) {
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    // Copies the plain run since the last escape in one go; start then skips the escaped byte.
    append_raw(out, text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case '"': append_raw(out, "\\\""); break;
      case '\\': append_raw(out, "\\\\"); break;
      case '\b': append_raw(out, "\\b"); break;
      case '\f': append_raw(out, "\\f"); break;
      case '\n': append_raw(out, "\\n"); break;
      case '\r': append_raw(out, "\\r"); break;
      case '\t': append_raw(out, "\\t"); break;
      default: {
        static const char* const HEX = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 15]};
        append_raw(out, std::string_view(esc, 6));
      }
    }
  }
  // The tail after the last escape, or the whole text when nothing needed escaping.
  append_raw(out, text.substr(start));
  out.push_back('"');
}

void append_json_int(JsonText& out, std::int64_t value) {
  // 24 bytes hold the longest int64, -9223372036854775808, at 20 characters.
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  append_raw(out, std::string_view(buf, std::size_t(end - buf)));
}

Json written_json(JsonText text) {
  return Json::binary(std::move(text), WRITTEN_SUBTYPE);
}

bool is_written_json(const Json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == WRITTEN_SUBTYPE;
}

// Only for a value where is_written_json holds; the view lives only as long as the value.
std::string_view written_json_text(const Json& value) {
  const auto& bytes = value.get_binary();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace zelvo
