#include "web/links.h"

#include "core/unicode.h"
#include "web/text.h"

namespace zelvo::web {

bool is_web_link(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (!starts_with(t, "http://") && !starts_with(t, "https://")) return false;
  return !has_white_space(t);
}

std::string url_origin(std::string_view link) {
  std::string_view rest = link;
  if (auto p = rest.find("://"); p != std::string_view::npos) rest = rest.substr(p + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

std::string resolve_link(std::string_view href, std::string_view page_link) {
  std::string_view h = trim_white_space(href);
  if (is_web_link(h)) return std::string(h);
  const std::string scheme = starts_with(page_link, "http://") ? "http" : "https";
  if (starts_with(h, "//")) return scheme + ":" + std::string(h);
  if (starts_with(h, "/")) return scheme + "://" + url_origin(page_link) + std::string(h);
  std::string_view folder = page_link;
  if (auto slash = page_link.rfind('/'); slash != std::string_view::npos) folder = page_link.substr(0, slash);
  return std::string(folder) + "/" + std::string(h);
}

}  // namespace zelvo::web
