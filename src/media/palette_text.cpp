/*
 * Writes a palette as a compact JSON array and reads one back. parse_palette first tries a quick
 * scanner for the usual escape-free array of strings. It falls back to the general JSON parser
 * only when that scanner returns nullopt, so texts with escapes, other types or odd layout still
 * get a full parse.
 */
#include "media/palette_text.h"

#include <optional>

#include "core/json.h"

namespace zelvo::media {
namespace {

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The common stored form ["#aabbcc", ...] without escapes, read without a
// general JSON parser; nullopt when the text needs the full parser.
std::optional<std::vector<std::string>> parse_plain_string_array(std::string_view t) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < t.size() && json_space(t[i])) ++i;
  };
  std::vector<std::string> out;
  skip();
  if (i >= t.size() || t[i] != '[') return std::nullopt;
  ++i;
  skip();
  if (i < t.size() && t[i] == ']') {
    ++i;
  } else {
    for (;;) {
      if (i >= t.size() || t[i] != '"') return std::nullopt;
      std::size_t start = ++i;
      while (i < t.size() && t[i] != '"') {
        auto c = static_cast<unsigned char>(t[i]);
        // A backslash or control character may need unescaping or be invalid JSON, so the text is
        // left to the full parser.
        if (c == '\\' || c < 0x20) return std::nullopt;
        ++i;
      }
      if (i >= t.size()) return std::nullopt;
      out.emplace_back(t.substr(start, i - start));
      ++i;
      skip();
      if (i < t.size() && t[i] == ',') {
        ++i;
        skip();
        continue;
      }
      if (i < t.size() && t[i] == ']') {
        ++i;
        break;
      }
      return std::nullopt;
    }
  }
  skip();
  if (i != t.size()) return std::nullopt;
  return out;
}

}  // namespace

std::string palette_json(const std::vector<std::string>& palette) {
  std::string json = "[";
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (i) json += ',';
    json += '"' + palette[i] + '"';
  }
  return json + "]";
}

std::vector<std::string> parse_palette(std::string_view text) {
  if (auto plain = parse_plain_string_array(text)) return std::move(*plain);
  // With exceptions off, bad JSON yields a non-array value, which the next line turns into an
  // empty result.
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_array()) return {};
  std::vector<std::string> out;
  out.reserve(j.size());
  for (const auto& e : j) {
    // One non-string element empties the whole result.
    if (!e.is_string()) return {};
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace zelvo::media
