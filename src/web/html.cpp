#include "web/html.h"

#include <array>

#include "core/unicode.h"
#include "web/text.h"

namespace zelvo::web {
namespace {

constexpr auto npos = std::string_view::npos;

bool is_quote(char c) { return c == '"' || c == '\''; }

// Built anew rather than replaced in place: each replacement in place moves
// the rest of the text.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t at = text.find(from); at != npos; at = text.find(from, done)) {
    out.append(text.substr(done, at - done)).append(to);
    done = at + from.size();
  }
  out.append(text.substr(done));
  return out;
}

// Only ASCII white space can sit between attribute parts in the readers'
// positions; multi-byte spaces are matched on their full sequence.
std::size_t space_length_at(std::string_view text, std::size_t i) {
  static constexpr std::array<std::string_view, 6> WIDE = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
                                                           "\xE3\x80\x80", "\xE2\x80\xAF", "\xE2\x81\x9F"};
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') return 1;
  std::string_view rest = text.substr(i);
  for (std::string_view w : WIDE) {
    if (starts_with(rest, w)) return w.size();
  }
  // U+2000..U+200A, U+2028, U+2029
  if (rest.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(rest[1]) == 0x80) {
    const unsigned char c2 = static_cast<unsigned char>(rest[2]);
    if ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9) return 3;
  }
  return 0;
}

bool space_ends_at(std::string_view text, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (space_length_at(text, end - len) == len) return true;
  }
  return false;
}

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    std::size_t len = space_length_at(text, i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

}  // namespace

std::string decode_entities(std::string_view text) {
  std::string out = replace_all(text, "&amp;", "&");
  out = replace_all(out, "&quot;", "\"");
  out = replace_all(out, "&#39;", "'");
  out = replace_all(out, "&lt;", "<");
  out = replace_all(out, "&gt;", ">");
  return out;
}

std::optional<std::string> html_title(std::string_view page) {
  const std::string lower = ascii_lower(page);
  std::size_t open = lower.find("<title");
  if (open == npos) return std::nullopt;
  std::size_t gt = lower.find('>', open);
  if (gt == npos) return std::nullopt;
  std::size_t close = lower.find("</title>", gt + 1);
  if (close == npos) return std::nullopt;
  std::string title = decode_entities(trim_white_space(page.substr(gt + 1, close - gt - 1)));
  if (title.empty()) return std::nullopt;
  return title;
}

std::optional<std::string> meta_content(std::string_view page, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const std::string lower = ascii_lower(page);
  const std::string_view low(lower);
  // Each place of the key is judged by its tag: from the last "<" before it to
  // the first ">" after it, and by the tag's first "content=". Places in one
  // tag share all of these, so a tag and a value are each judged once.
  ForwardFind next_gt(low, ">");
  ForwardFind next_content(low, "content=");
  std::size_t lt = npos;
  std::size_t scanned = 0;  // the last "<" in low[0, scanned) is lt
  std::size_t judged_lt = npos;
  std::size_t judged_gt = npos;
  std::size_t value_content = npos;  // the "content=" whose value's end is value_end
  std::size_t value_end = npos;
  std::size_t decoded_content = npos;  // the "content=" whose value was read, and was empty
  for (std::size_t at = low.find(key); at != npos; at = low.find(key, at + 1)) {
    const std::size_t after = at + key.size();
    if (at == 0 || !is_quote(low[at - 1]) || after >= low.size() || !is_quote(low[after])) continue;
    for (; scanned <= at; ++scanned) {
      if (low[scanned] == '<') lt = scanned;
    }
    const std::size_t gt = next_gt.at_or_after(after);
    if (lt == npos || gt == npos) return std::nullopt;
    if (lt == judged_lt && gt == judged_gt) continue;
    judged_lt = lt;
    judged_gt = gt;
    if (gt - lt + 1 < 5 || low.compare(lt, 5, "<meta") != 0) continue;
    const std::size_t content = next_content.at_or_after(lt);
    if (content == npos || content + 8 > gt + 1) continue;
    const std::size_t value_at = content + 8;
    if (value_at >= gt) return std::nullopt;  // "content=" ends right at the ">"
    const char quote = low[value_at];
    if (!is_quote(quote)) continue;
    if (content != value_content) {
      value_content = content;
      value_end = low.find(quote, value_at + 1);
    }
    const std::size_t end = value_end;
    if (end == npos || end > gt || content == decoded_content) continue;
    decoded_content = content;
    std::string value = decode_entities(trim_white_space(page.substr(value_at + 1, end - value_at - 1)));
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

std::optional<std::string> page_title(std::string_view page) {
  std::optional<std::string> title = meta_content(page, "og:title");
  if (!title) title = html_title(page);
  if (!title) return std::nullopt;
  std::size_t at = 0;
  for (std::size_t chars = 0; at < title->size() && chars < PAGE_TITLE_MAX_CHARS; ++chars) {
    at += decode_utf8(*title, at).step();
  }
  title->resize(at);
  return title;
}

std::optional<std::string> tag_attribute(std::string_view tag, std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string lower = ascii_lower(tag);
  const std::string_view low(lower);
  for (std::size_t at = low.find(name); at != npos; at = low.find(name, at + 1)) {
    if (at != 0 && !space_ends_at(low, at)) continue;
    std::size_t i = skip_space(low, at + name.size());
    if (i >= low.size() || low[i] != '=') continue;
    i = skip_space(low, i + 1);
    std::string_view value;
    if (i < tag.size() && is_quote(tag[i])) {
      const std::size_t end = tag.find(tag[i], i + 1);
      value = end == npos ? tag.substr(i + 1) : tag.substr(i + 1, end - i - 1);
    } else {
      std::size_t end = i;
      while (end < tag.size() && tag[end] != '>' && space_length_at(tag, end) == 0) ++end;
      value = tag.substr(i, end - i);
    }
    return replace_all(value, "&amp;", "&");
  }
  return std::nullopt;
}

}  // namespace zelvo::web
