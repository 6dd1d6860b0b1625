/*
 * Takes the first <img> tag of dragged HTML, picks the largest srcset candidate or else src, keeps
 * it only when it is a web link, then maps pinboard image links to one fixed size. Positions are
 * found in a lower-cased copy but the tag is sliced from the original, so the link keeps its
 * letter case.
 */
#include "web/image_link.h"

#include "web/html.h"
#include "web/links.h"
#include "web/text.h"

namespace zelvo::web {
namespace {

// The last word that a srcset offers: each comma-separated piece names its
// address first, and the list runs from small to large.
std::optional<std::string> last_srcset_address(std::string_view srcset) {
  std::optional<std::string> last;
  std::size_t start = 0;
  while (start <= srcset.size()) {
    std::size_t comma = srcset.find(',', start);
    std::string_view piece = srcset.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // A piece whose first word is empty leaves the earlier choice in place.
    if (std::string_view word = first_word(piece); !word.empty()) last = std::string(word);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return last;
}

}  // namespace

std::optional<std::string> image_link_in_html(std::string_view html) {
  const std::string lower = ascii_lower(html);
  const std::size_t open = lower.find("<img");
  if (open == std::string::npos) return std::nullopt;
  const std::size_t close = lower.find('>', open);
  if (close == std::string::npos) return std::nullopt;
  const std::string_view tag = html.substr(open, close - open + 1);

  std::optional<std::string> candidate;
  if (auto srcset = tag_attribute(tag, "srcset")) candidate = last_srcset_address(*srcset);
  if (!candidate) candidate = tag_attribute(tag, "src");
  // A relative src, which is not a web link, gives none; nothing resolves it against a page here.
  if (!candidate || !is_web_link(*candidate)) return std::nullopt;
  return pinboard_rewrite(*candidate);
}

std::string pinboard_rewrite(std::string_view link) {
  if (link.size() <= 20 || !starts_with(link, PINBOARD_PREFIX)) return std::string(link);
  const std::string_view rest = link.substr(PINBOARD_PREFIX.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::string(link);
  const std::string_view segment = rest.substr(0, slash);
  // "236x" and a bare "x" pass this and the digit test below and become "736x"; "originals" ends
  // in 's' and stays as it is.
  if (segment.empty() || segment.back() != 'x') return std::string(link);
  for (char c : segment.substr(0, segment.size() - 1)) {
    if (c < '0' || c > '9') return std::string(link);
  }
  return std::string(PINBOARD_PREFIX) + "736x/" + std::string(rest.substr(slash + 1));
}

}  // namespace zelvo::web
