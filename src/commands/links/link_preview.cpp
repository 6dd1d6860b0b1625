/*
 * Builds the card for a copied link. link_preview_task fetches the page once, with a size limit
 * and a filter that skips the body of image responses, then reads the title, og:site_name, preview
 * picture and icon from the decoded text. preview_picture_link tries IMAGE_KEYS in order.
 * fetch_as_data_url makes the only other request and inlines the picture as base64, but only when
 * its MIME type passes is_safe_image_mime and its size is under the limit. page_icon scans the
 * <link> tags of a lower-cased copy and uses href_value to locate each value. Links are resolved
 * against the URL the page was reached at.
 */
#include "commands/links/link_preview.h"

#include <glib.h>

#include <memory>
#include <tuple>

#include "commands/links/link_title.h"
#include "core/unicode.h"
#include "media/sniff.h"
#include "web/html.h"
#include "web/http_client.h"
#include "web/links.h"
#include "web/page_text.h"
#include "web/text.h"

namespace zelvo {
namespace {

// The order is the priority: the first key that has a meta value wins, even when later keys are
// also present.
constexpr const char* IMAGE_KEYS[] = {"og:image", "og:image:url", "og:image:secure_url", "twitter:image",
                                      "twitter:image:src"};

bool is_quote(char c) { return c == '"' || c == '\''; }

// g_base64_encode returns memory from GLib; the unique_ptr frees it with g_free once it has been
// copied into the std::string.
std::string base64(const web::Bytes& bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(bytes.data(), bytes.size()), g_free);
  return std::string(text.get());
}

std::optional<std::string> preview_picture_link(std::string_view page, std::string_view link) {
  for (const char* key : IMAGE_KEYS) {
    // Returns on the first key found, already resolved against the page's link.
    if (auto value = web::meta_content(page, key)) return web::resolve_link(*value, link);
  }
  return std::nullopt;
}

// The preview picture as a data: URL; none leaves the link in place.
std::optional<std::string> fetch_as_data_url(const std::string& picture, std::string_view link,
                                             std::chrono::milliseconds time_limit) {
  web::HttpGet request;
  request.url = picture;
  request.time_limit = time_limit;
  request.body_limit = PREVIEW_PICTURE_LIMIT;
  // The page is sent as Referer along with an Accept header listing the preferred image formats.
  request.headers = {"Referer: " + std::string(link), std::string("Accept: ") + PREVIEW_PICTURE_ACCEPT};
  web::HttpOutcome outcome = web::http_get(request);
  if (!outcome.ok()) return std::nullopt;
  const web::HttpResponse& answer = *outcome.response;
  std::string mime;
  // A server's "image/" type is taken as given; otherwise the sniffed format names the type. With
  // neither, mime stays empty and the check below refuses it.
  if (web::starts_with(answer.content_type, "image/")) {
    mime = answer.content_type;
  } else if (auto format = media::sniff_format(answer.body)) {
    mime = std::string(media::format_mime_type(*format));
  }
  if (!is_safe_image_mime(mime)) return std::nullopt;
  // A body at the limit may have been cut, so exactly 4,000,000 bytes is refused just as an empty
  // body is. The caller then keeps the plain picture link.
  if (answer.body.empty() || answer.body.size() >= PREVIEW_PICTURE_LIMIT) return std::nullopt;
  return "data:" + mime + ";base64," + base64(answer.body);
}

}  // namespace

bool is_safe_image_mime(std::string_view mime) {
  // "image/" alone is refused. "image/svg+xml" passes, and "image/png; q=1" fails at the ';'.
  if (!web::starts_with(mime, "image/") || mime.size() == 6) return false;
  for (char c : mime.substr(6)) {
    const bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
    if (!token) return false;
  }
  return true;
}

std::pair<std::size_t, std::size_t> href_value(std::string_view tag, std::size_t begin) {
  // A quoted value starts after its quote and ends at the matching quote, or at the tag's end when
  // the quote is never closed: for `'a b` at `begin`, the value is `a b`.
  if (begin < tag.size() && is_quote(tag[begin])) {
    const char quote = tag[begin++];
    const std::size_t end = tag.find(quote, begin);
    return {begin, end == std::string_view::npos ? tag.size() : end};
  }
  // Up to the first white space or the tag's end: blanks before the ">" end it too.
  std::size_t end = begin;
  while (end < tag.size()) {
    // Decoded as UTF-8 so that multi-byte white space also ends the value; a byte that does not
    // decode (size 0) never ends it.
    const Utf8Char c = decode_utf8(tag, end);
    if (c.size != 0 && is_white_space(c.code_point)) break;
    end += c.step();
  }
  return {begin, end};
}

std::optional<std::string> page_icon(std::string_view page, std::string_view link) {
  // Every position found in the lower-cased copy is also used to slice `page`, so the copy must
  // keep the same byte offsets as the page.
  const std::string lower = web::ascii_lower(page);
  const std::string_view low(lower);
  // Tags that start inside one another end at the same ">": the markers in a
  // tag are the first ones at or after its start, found going forward once.
  web::ForwardFind next_gt(low, ">");
  web::ForwardFind next_icon(low, "icon");
  web::ForwardFind next_mask(low, "mask-icon");
  web::ForwardFind next_href(low, "href=");
  web::ForwardFind next_touch(low, "apple-touch-icon");
  // A marker counts for a tag only when it ends at or before that tag's ">".
  const auto in_tag = [](std::size_t found, std::size_t size, std::size_t gt) {
    return found != std::string_view::npos && found + size <= gt;
  };
  std::optional<std::string> kept;
  int kept_priority = 0;
  std::size_t read_href = std::string_view::npos;  // the "href=" whose value is [begin, end)
  std::size_t begin = 0;
  std::size_t end = 0;
  for (std::size_t at = low.find("<link"); at != std::string_view::npos; at = low.find("<link", at + 1)) {
    const std::size_t gt = next_gt.at_or_after(at);
    if (gt == std::string_view::npos) return std::nullopt;  // an unfinished tag ends the scan and drops any find
    // A tag needs "icon" somewhere before its ">" (in rel or even in the href) and no "mask-icon",
    // so rel="mask-icon" tags are skipped.
    if (!in_tag(next_icon.at_or_after(at), 4, gt) || in_tag(next_mask.at_or_after(at), 9, gt)) continue;
    const std::size_t href = next_href.at_or_after(at);
    if (!in_tag(href, 5, gt)) continue;
    if (href != read_href) {  // tags holding the same "href=" end at the same ">"
      read_href = href;
      // The value is searched only up to the ">" (the slice stops there), so an unquoted href
      // stops there too.
      std::tie(begin, end) = href_value(low.substr(0, gt), href + 5);
    }
    const std::string_view value_lower = low.substr(begin, end - begin);
    // Empty hrefs and inline data: icons are skipped.
    if (value_lower.empty() || web::starts_with(value_lower, "data:")) continue;
    // An apple-touch-icon gets priority 2 and any other icon 1, so a touch icon replaces a plain
    // one found earlier.
    const int priority = in_tag(next_touch.at_or_after(at), 16, gt) ? 2 : 1;
    // Strict ">" keeps the first tag among those of equal priority.
    if (!kept || priority > kept_priority) {
      // Sliced from the original page so the link keeps its case, then its HTML entities are
      // decoded.
      kept = web::decode_entities(page.substr(begin, end - begin));
      kept_priority = priority;
    }
  }
  if (!kept) return std::nullopt;
  return web::resolve_link(*kept, link);
}

Json serialize_link_preview(const LinkPreview& preview) {
  Json out = Json::object();
  out["title"] = preview.title;
  out["site"] = preview.site;
  out["image"] = preview.image ? Json(*preview.image) : Json(nullptr);
  out["icon"] = preview.icon ? Json(*preview.icon) : Json(nullptr);
  return out;
}

Result<LinkPreview> link_preview_task(std::string_view text, std::chrono::milliseconds time_limit) {
  const std::string link(trim_white_space(text));
  if (!web::is_web_link(link)) return err(NOT_A_LINK_TEXT);

  const std::string host = web::url_origin(link);
  const std::string scheme = web::starts_with(link, "http://") ? "http" : "https";
  const std::string fallback_icon = scheme + "://" + host + "/favicon.ico";
  std::string_view site = host;
  while (web::starts_with(site, "www.")) site.remove_prefix(4);

  web::HttpGet request;
  request.url = link;
  request.time_limit = time_limit;
  request.body_limit = PREVIEW_PAGE_LIMIT;
  // Image responses are fetched without their body, since the link itself becomes the card's
  // picture.
  request.wants_body = [](std::string_view content_type) { return !web::starts_with(content_type, "image/"); };
  web::HttpOutcome outcome = web::http_get(request);
  if (!outcome.ok()) return err(outcome.failure.text);
  const web::HttpResponse& answer = *outcome.response;

  LinkPreview preview;
  preview.site = std::string(site);
  // A link straight to a picture: the card uses the link as its image and the /favicon.ico
  // fallback as its icon, and reads no page.
  if (web::starts_with(answer.content_type, "image/")) {
    preview.title = title_from_url(link);
    preview.image = link;
    preview.icon = fallback_icon;
    return preview;
  }

  // Links on the page are relative to the page reached, which redirects may have moved.
  const std::string& page_link = answer.url;
  const std::string page = web::page_text(answer.body, answer.charset);
  std::optional<std::string> picture = preview_picture_link(page, page_link);
  preview.title = web::page_title(page).value_or(title_from_url(link));
  // og:site_name, when present, replaces the host-based site name.
  if (auto name = web::meta_content(page, "og:site_name")) preview.site = *name;
  if (picture) {
    auto data_url = fetch_as_data_url(*picture, page_link, time_limit);
    // When the picture cannot be inlined, the card keeps its plain resolved link.
    preview.image = data_url ? *data_url : *picture;
  }
  // With no usable <link> icon, the origin's /favicon.ico is used.
  preview.icon = page_icon(page, page_link).value_or(fallback_icon);
  return preview;
}

}  // namespace zelvo
