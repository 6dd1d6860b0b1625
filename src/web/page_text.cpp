#include "web/page_text.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/unicode.h"
#include "web/text.h"

namespace zelvo::web {
namespace {

constexpr std::size_t META_SCAN_BYTES = 1024;  // browsers look no further for a <meta> charset

bool is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

// The label that follows "charset" at `at` in lower-cased text: "=", then an
// optional quote, then the label's characters.
std::string label_after(std::string_view low, std::size_t at) {
  std::size_t i = at + 7;
  while (i < low.size() && (low[i] == ' ' || low[i] == '\t')) ++i;
  if (i >= low.size() || low[i] != '=') return "";
  ++i;
  while (i < low.size() && (low[i] == ' ' || low[i] == '\t' || low[i] == '"' || low[i] == '\'')) ++i;
  std::size_t end = i;
  while (end < low.size() && is_label_char(low[end])) ++end;
  return std::string(low.substr(i, end - i));
}

bool is_utf8_label(std::string_view label) {
  return label.empty() || label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8";
}

// Browsers read pages labelled Latin-1 or ASCII as Windows-1252, whose curly
// quotes and dashes such pages use.
std::string iconv_name(const std::string& label) {
  if (label == "iso-8859-1" || label == "iso8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" ||
      label == "ascii") {
    return "WINDOWS-1252";
  }
  return label;
}

// Written in place: `out` is grown ahead, its end is `used`.
void put_replacement(std::string& out, std::size_t& used) {
  static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  if (out.size() - used < REPLACEMENT.size()) out.resize(out.size() * 2 + REPLACEMENT.size());
  out.replace(used, REPLACEMENT.size(), REPLACEMENT);
  used += REPLACEMENT.size();
}

// The bytes converted from `charset`, each byte it cannot read made U+FFFD;
// none when GLib cannot convert from that charset.
std::optional<std::string> convert_lossy(std::string_view in, const std::string& charset) {
  GIConv cd = g_iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<GIConv>(-1)) return std::nullopt;
  std::string out;
  std::size_t used = 0;
  char* from = const_cast<char*>(in.data());
  gsize from_left = in.size();
  bool flushing = false;
  for (;;) {
    if (out.size() - used < 16) out.resize(std::max(out.size() * 2, in.size() + 64));
    char* to = out.data() + used;
    gsize to_left = out.size() - used;
    // With no input left, one more call writes what a stateful charset holds back.
    const gsize done = flushing ? g_iconv(cd, nullptr, nullptr, &to, &to_left)
                                : g_iconv(cd, &from, &from_left, &to, &to_left);
    const int error = errno;
    used = static_cast<std::size_t>(to - out.data());
    if (done != static_cast<gsize>(-1)) {
      if (flushing) break;
      flushing = true;
    } else if (error == E2BIG) {
      out.resize(out.size() * 2);
    } else if (error == EILSEQ && !flushing) {
      put_replacement(out, used);
      ++from;
      --from_left;
    } else {
      if (error == EINVAL && !flushing) put_replacement(out, used);  // cut short at the end
      if (flushing) break;
      flushing = true;
      from_left = 0;
    }
  }
  g_iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

std::string content_type_charset(std::string_view content_type) {
  const std::string low = ascii_lower(content_type);
  for (std::size_t semi = low.find(';'); semi != std::string::npos; semi = low.find(';', semi + 1)) {
    const std::string_view param = trim_white_space(std::string_view(low).substr(semi + 1));
    if (starts_with(param, "charset")) {
      std::string label = label_after(param, 0);
      if (!label.empty()) return label;
    }
  }
  return "";
}

std::string meta_charset(std::string_view page) {
  const std::string low = ascii_lower(page.substr(0, META_SCAN_BYTES));
  for (std::size_t at = low.find("<meta"); at != std::string::npos; at = low.find("<meta", at + 1)) {
    const std::string_view tag = std::string_view(low).substr(at, low.find('>', at) - at);
    const std::size_t charset = tag.find("charset");
    if (charset == std::string_view::npos) continue;
    std::string label = label_after(tag, charset);
    if (!label.empty()) return label;
  }
  return "";
}

std::string page_text(const Bytes& body, std::string_view charset) {
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  if (starts_with(bytes, "\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));  // a byte order mark outranks labels
  std::string label(charset);
  if (label.empty()) {
    label = meta_charset(bytes);
    // A page that reads its own <meta> has come as bytes of an ASCII-based charset.
    if (starts_with(label, "utf-16")) label = "utf-8";
  }
  if (!is_utf8_label(label)) {
    if (auto text = convert_lossy(bytes, iconv_name(label))) return *text;
  }
  return utf8_lossy(bytes);
}

}  // namespace zelvo::web
