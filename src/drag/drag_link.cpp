/*
 * Picks a drag's web link: a picture link in its HTML first, else its URL or its text, whichever
 * first passes the web-link test, trimmed.
 */
#include "drag/drag_link.h"

#include "core/unicode.h"
#include "web/image_link.h"
#include "web/links.h"

namespace zelvo {

std::optional<std::string> drag_link(const DragContents& contents) {
  if (contents.html) {
    if (auto link = web::image_link_in_html(*contents.html)) return link;
  }
  for (const auto* part : {&contents.url, &contents.text}) {
    if (*part && web::is_web_link(**part)) return std::string(trim_white_space(**part));
  }
  return std::nullopt;
}

}  // namespace zelvo
