#pragma once
// The web link of a picture dragged in from a browser, read from the HTML that
// the drag carries.
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::web {

// Links to the pinboard site's image host name a picture size in their first
// path segment ("236x", "originals", ...).
inline constexpr std::string_view PINBOARD_PREFIX = "https://i.pinimg.com/";

// The link of the first <img>: the last candidate of its srcset, else its src,
// when that is a web link; pinboard links are rewritten to the 736-pixel size.
std::optional<std::string> image_link_in_html(std::string_view html);

// A pinboard link whose first segment is digits followed by "x" (or a bare "x")
// gets "736x" there; any other link comes back unchanged.
std::string pinboard_rewrite(std::string_view link);

}  // namespace zelvo::web
