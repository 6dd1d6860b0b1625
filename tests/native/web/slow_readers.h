#pragma once
// For the tests of the HTML readers: the entity decoding as it was before the
// readers were made linear, and pages drawn at random from the markup they
// look for, to check the linear readers answer as the old ones did.
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace zelvo::test {

inline std::string slow_replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

inline std::string slow_decode_entities(std::string_view text) {
  std::string out(text);
  for (auto [from, to] : {std::pair{"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}}) {
    out = slow_replace_all(std::move(out), from, to);
  }
  return out;
}

// A page of `pieces` pieces drawn from markup that the readers look for.
inline std::string random_page(std::mt19937& random, int pieces) {
  static const char* const PIECES[] = {
      "<meta ", "<link ", "<title>", "</title>", "<", ">", "'og:title'", "\"og:title\"", "og:title", "content=",
      "content='", "content=\"", "\"", "'", "x", " ", "&amp;", "&lt;", "&quot;", "amp;", "icon", "mask-icon",
      "apple-touch-icon ", "href=", "href=\"", "href='", "data:", "/a.png", "\xC2\xA0", "\xE2\x80"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(PIECES) - 1);
  std::string page;
  for (int i = 0; i < pieces; ++i) page += PIECES[pick(random)];
  return page;
}

}  // namespace zelvo::test
