#include "core/unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <glib.h>

namespace zelvo {
namespace {

constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

struct LowerRun {
  char32_t first;
  char32_t last;
  char32_t step;
  std::int32_t delta;
};
struct SpecialLower {
  char32_t code_point;
  std::string_view lower;
};
struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "core/case_tables.inc"

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t SMALL_SIGMA = 0x03C3;
constexpr char32_t FINAL_SIGMA = 0x03C2;

template <std::size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                             [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != std::begin(ranges) && c <= std::prev(it)->last;
}

bool is_cased(char32_t c) { return in_ranges(CASED, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(CASE_IGNORABLE, c); }

void append_lower(std::string& out, char32_t c) {
  for (const SpecialLower& s : SPECIAL_LOWER)
    if (s.code_point == c) {
      out += s.lower;
      return;
    }
  auto it = std::upper_bound(std::begin(LOWER_RUNS), std::end(LOWER_RUNS), c,
                             [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (it != std::begin(LOWER_RUNS)) {
    const LowerRun& r = *std::prev(it);
    if (c <= r.last && (c - r.first) % r.step == 0) c = static_cast<char32_t>(static_cast<std::int32_t>(c) + r.delta);
  }
  append_utf8(out, c);
}

// The sequence that ends just before text[end] (0 < end), size 0 when the
// bytes there are not exactly one well-formed sequence.
Utf8Char decode_utf8_before(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  Utf8Char c = decode_utf8(text, start);
  return c.size == end - start ? c : Utf8Char{};
}

}  // namespace

Utf8Char decode_utf8(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t size;
  char32_t cp;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < size) return {};
  for (std::size_t k = 1; k < size; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, size};
}

std::vector<char32_t> decode_utf8_lossy(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    out.push_back(c.size == 0 ? REPLACEMENT_CHARACTER : c.code_point);
    i += c.step();
  }
  return out;
}

std::size_t utf8_size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void append_utf8(std::string& out, char32_t c) {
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

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    if (c.size == 0) return false;
    i += c.size;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    if (c.size == 0)
      out += REPLACEMENT_UTF8;
    else
      out += text.substr(i, c.size);
    i += c.step();
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool has_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    if (c.size != 0 && is_white_space(c.code_point)) return true;
    i += c.step();
  }
  return false;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Utf8Char c = decode_utf8(text, begin);
    if (c.size == 0 || !is_white_space(c.code_point)) break;
    begin += c.size;
  }
  // From the end backwards, so that a long text is not read through.
  std::size_t end = text.size();
  while (end > begin) {
    Utf8Char c = decode_utf8_before(text, end);
    if (c.size == 0 || !is_white_space(c.code_point)) break;
    end -= c.size;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    bool space = c.size != 0 && is_white_space(c.code_point);
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = i;
    }
    i += c.step();
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

namespace {

// The capital sigma at text[begin, end) is final when a cased letter comes
// before it and none after it, case-ignorable characters (apostrophes,
// combining marks and the like) passed over on both sides. A byte that is no
// UTF-8 ends the look like any other character that is neither.
bool is_final_sigma(std::string_view text, std::size_t begin, std::size_t end) {
  bool cased_before = false;
  for (std::size_t at = begin; at > 0;) {
    Utf8Char c = decode_utf8_before(text, at);
    if (c.size == 0) break;
    if (is_cased(c.code_point)) {
      cased_before = true;
      break;
    }
    if (!is_case_ignorable(c.code_point)) break;
    at -= c.size;
  }
  if (!cased_before) return false;
  for (std::size_t at = end; at < text.size();) {
    Utf8Char c = decode_utf8(text, at);
    if (c.size == 0) break;
    if (is_cased(c.code_point)) return false;
    if (!is_case_ignorable(c.code_point)) break;
    at += c.size;
  }
  return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    if (c.size == 0) {
      out += text[i];  // bytes that are no UTF-8 stay as they are
    } else if (c.code_point == CAPITAL_SIGMA) {
      append_utf8(out, is_final_sigma(text, i, i + c.size) ? FINAL_SIGMA : SMALL_SIGMA);
    } else {
      append_lower(out, c.code_point);
    }
    i += c.step();
  }
  return out;
}

namespace {

// No code point from here up has a combining class or a canonical
// decomposition, or is one's second half (checked with this GLib).
constexpr char32_t NFC_TABLE_END = 0x30000;

// The code points that may change in NFC, or join the character before them:
// those with a combining class, the second halves of canonical pairs (which
// composition may join to what comes before), and those that decompose but do
// not compose back (singletons and composition exclusions). Every other
// character leaves the text before it as it is: the text can be composed in
// pieces that start at one. Made once from GLib's own tables.
const std::vector<bool>& nfc_unstable() {
  static const std::vector<bool> table = [] {
    std::vector<bool> t(NFC_TABLE_END);
    for (gunichar c = 0; c < NFC_TABLE_END; ++c) {
      if (g_unichar_combining_class(c) != 0) t[c] = true;
      gunichar first = 0, second = 0, back = 0;
      if (!g_unichar_decompose(c, &first, &second)) continue;
      if (second) t[second] = true;
      if (!second || !g_unichar_compose(first, second, &back) || back != c) t[c] = true;
    }
    return t;
  }();
  return table;
}

bool nfc_unstable(char32_t c) { return c < NFC_TABLE_END && nfc_unstable()[c]; }

// U+0300, where the first combining marks begin, is 0xCC 0x80 in UTF-8: a
// text with no byte from 0xCC up has no code point from there up.
bool below_combining_marks(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0xCC) return false;
  return true;
}

}  // namespace

bool may_change_in_nfc(std::string_view text) {
  if (below_combining_marks(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    if (c.size && nfc_unstable(c.code_point)) return true;
    i += c.step();
  }
  return false;
}

std::string unicode_nfc(std::string_view text) {
  if (below_combining_marks(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Pieces start at each stable character; a piece holding only stable ones
  // is kept as it is, any other is composed alone (GLib's own composition).
  std::size_t piece = 0;
  bool changes = false;
  auto flush = [&](std::size_t end) {
    std::string_view part = text.substr(piece, end - piece);
    gchar* composed = changes ? g_utf8_normalize(part.data(), gssize(part.size()), G_NORMALIZE_NFC) : nullptr;
    if (composed) out += composed;
    else out += part;
    g_free(composed);
    piece = end;
    changes = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    // A byte that is no UTF-8 stands alone and is kept.
    if (c.size && nfc_unstable(c.code_point)) changes = true;
    else if (i > piece) flush(i);
    i += c.step();
  }
  flush(text.size());
  return out;
}

}  // namespace zelvo
