#pragma once
// Small text helpers of the web readers: a lower-cased copy whose byte
// positions match the original, the first word, and prefixes. White space,
// trimming and the lossy UTF-8 repair are the shared ones in main/unicode.h.
// ForwardFind keeps the readers linear in the page.
#include <string>
#include <string_view>

#include "core/unicode.h"

namespace zelvo::web {

// ASCII letters lowered, every other byte kept: positions found in the copy are
// positions in the original, which the readers take their values from.
std::string ascii_lower(std::string_view text);

// The first run of non-white-space characters; empty when there is none.
std::string_view first_word(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);

// The first place of a needle at or after a position, for positions that never
// go back: each call goes on from where the one before stopped, so all calls
// over one text take one pass over it, where a fresh find from every place of
// a long tag makes the readers' time grow with the square of the page.
class ForwardFind {
 public:
  ForwardFind(std::string_view text, std::string_view needle) : m_text(text), m_needle(needle) {}

  std::size_t at_or_after(std::size_t from) {
    if (m_searched && from >= m_from && (m_found == std::string_view::npos || m_found >= from)) return m_found;
    m_searched = true;
    m_from = from;
    m_found = m_text.find(m_needle, from);
    return m_found;
  }

 private:
  std::string_view m_text;
  std::string_view m_needle;
  bool m_searched = false;
  std::size_t m_from = 0;
  std::size_t m_found = std::string_view::npos;
};

}  // namespace zelvo::web
