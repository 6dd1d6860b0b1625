/*
 * Turns a link's last path segment into a readable title, falling back to "" for machine-made
 * names or to the host.
 */
#include "commands/links/link_title.h"

#include "commands/imports/import_title.h"
#include "core/unicode.h"
#include "web/links.h"

namespace zelvo {

namespace {
constexpr std::size_t MAX_TITLE_BYTES = 80;
}

std::string title_from_url(std::string_view link) {
  std::string_view rest = link.substr(0, link.find_first_of("?#"));
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (auto slash = rest.rfind('/'); slash != std::string_view::npos) rest = rest.substr(slash + 1);
  // Decoded only now: an escaped "/", "?" or "#" belongs to the name.
  const std::string name = utf8_lossy(web::percent_decode(rest));
  // Without a '.', rfind gives npos and the whole name is kept.
  std::string_view stem = trim_white_space(std::string_view(name).substr(0, name.rfind('.')));
  if (!stem.empty() && looks_generated(stem)) return "";
  std::string spaced(stem);
  for (char& c : spaced) {
    if (c == '-' || c == '_') c = ' ';
  }
  std::string title(trim_white_space(spaced));
  // An empty title, or one over 80 bytes, becomes the link's origin instead.
  if (!title.empty() && title.size() <= MAX_TITLE_BYTES) return title;
  return web::url_origin(link);
}

}  // namespace zelvo
