#pragma once
// The card that offers a copied link for saving: the page's title, site name,
// preview picture (as a data: URL when it can be fetched) and site icon. Saves
// nothing and needs no library.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json.h"
#include "core/result.h"

namespace zelvo {

inline constexpr const char* NOT_A_LINK_TEXT = "not a link";
inline constexpr std::chrono::milliseconds PREVIEW_TIME_LIMIT{8000};
inline constexpr std::uint64_t PREVIEW_PAGE_LIMIT = 1'500'000;
inline constexpr std::uint64_t PREVIEW_PICTURE_LIMIT = 4'000'000;
inline constexpr const char* PREVIEW_PICTURE_ACCEPT = "image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8";

struct LinkPreview {
  std::string title;
  std::string site;
  std::optional<std::string> image;  // a data: URL, or the picture's link when it stayed one
  std::optional<std::string> icon;
};

// {"title", "site", "image", "icon"}, in that order.
Json serialize_link_preview(const LinkPreview& preview);

// Runs on a blocking-pool thread; two requests at most, one after the other.
// `time_limit` is each request's limit (tests shorten it).
Result<LinkPreview> link_preview_task(std::string_view text,
                                      std::chrono::milliseconds time_limit = PREVIEW_TIME_LIMIT);

// The site icon named by a page's <link> tags (a touch icon beats a plain one;
// the first of a kind wins), resolved against the link; none when the page
// names no usable one.
std::optional<std::string> page_icon(std::string_view page, std::string_view link);

// Where the value of an href starting at `begin` of a tag (without its ">")
// lies: inside its quotes, else up to the first white space or the tag's end.
std::pair<std::size_t, std::size_t> href_value(std::string_view tag, std::size_t begin);

// A MIME type that may stand in a data: URL shown by the page: "image/" and
// token characters only, so a server cannot smuggle anything else in.
bool is_safe_image_mime(std::string_view mime);

}  // namespace zelvo
