#include "commands/links/link_preview.h"

#include <glib.h>

#include <memory>

#include "commands/links/link_title.h"
#include "core/unicode.h"
#include "media/sniff.h"
#include "web/html.h"
#include "web/http_client.h"
#include "web/links.h"
#include "web/text.h"

namespace zelvo {
namespace {

constexpr const char* IMAGE_KEYS[] = {"og:image", "og:image:url", "og:image:secure_url", "twitter:image",
                                      "twitter:image:src"};

bool is_quote(char c) { return c == '"' || c == '\''; }

std::string base64(const web::Bytes& bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(bytes.data(), bytes.size()), g_free);
  return std::string(text.get());
}

std::optional<std::string> preview_picture_link(std::string_view page, std::string_view link) {
  for (const char* key : IMAGE_KEYS) {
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
  request.headers = {"Referer: " + std::string(link), std::string("Accept: ") + PREVIEW_PICTURE_ACCEPT};
  web::HttpOutcome outcome = web::http_get(request);
  if (!outcome.ok()) return std::nullopt;
  const web::HttpResponse& answer = *outcome.response;
  std::string mime;
  if (web::starts_with(answer.content_type, "image/")) {
    mime = answer.content_type;
  } else if (auto format = media::sniff_format(answer.body)) {
    mime = std::string(media::format_mime_type(*format));
  }
  if (!is_safe_image_mime(mime)) return std::nullopt;
  if (answer.body.empty() || answer.body.size() >= PREVIEW_PICTURE_LIMIT) return std::nullopt;
  return "data:" + mime + ";base64," + base64(answer.body);
}

}  // namespace

bool is_safe_image_mime(std::string_view mime) {
  if (!web::starts_with(mime, "image/") || mime.size() == 6) return false;
  for (char c : mime.substr(6)) {
    const bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
    if (!token) return false;
  }
  return true;
}

std::optional<std::string> page_icon(std::string_view page, std::string_view link) {
  const std::string lower = web::ascii_lower(page);
  std::optional<std::string> kept;
  int kept_priority = 0;
  for (std::size_t at = lower.find("<link"); at != std::string::npos; at = lower.find("<link", at + 1)) {
    const std::size_t gt = lower.find('>', at);
    if (gt == std::string::npos) return std::nullopt;  // an unfinished tag ends the scan and drops any find
    const std::string_view tag = std::string_view(lower).substr(at, gt - at);  // without the ">"
    if (tag.find("icon") == std::string_view::npos || tag.find("mask-icon") != std::string_view::npos) continue;
    const std::size_t href = tag.find("href=");
    if (href == std::string_view::npos) continue;
    std::size_t begin = href + 5;
    std::size_t end;
    if (begin < tag.size() && is_quote(tag[begin])) {
      const char quote = tag[begin++];
      end = tag.find(quote, begin);
      if (end == std::string_view::npos) end = tag.size();
    } else {
      // Up to the first white space or the tag's end: blanks before the ">" end it too.
      end = begin;
      while (end < tag.size()) {
        const Utf8Char c = decode_utf8(tag, end);
        if (c.size != 0 && is_white_space(c.code_point)) break;
        end += c.step();
      }
    }
    const std::string_view value_lower = tag.substr(begin, end - begin);
    if (value_lower.empty() || web::starts_with(value_lower, "data:")) continue;
    const int priority = tag.find("apple-touch-icon") != std::string_view::npos ? 2 : 1;
    if (!kept || priority > kept_priority) {
      kept = web::decode_entities(page.substr(at + begin, end - begin));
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
  request.wants_body = [](std::string_view content_type) { return !web::starts_with(content_type, "image/"); };
  web::HttpOutcome outcome = web::http_get(request);
  if (!outcome.ok()) return err(outcome.failure.text);
  const web::HttpResponse& answer = *outcome.response;

  LinkPreview preview;
  preview.site = std::string(site);
  if (web::starts_with(answer.content_type, "image/")) {
    preview.title = title_from_url(link);
    preview.image = link;
    preview.icon = fallback_icon;
    return preview;
  }

  const std::string page =
      utf8_lossy(std::string_view(reinterpret_cast<const char*>(answer.body.data()), answer.body.size()));
  std::optional<std::string> picture = preview_picture_link(page, link);
  if (auto t = web::meta_content(page, "og:title")) {
    preview.title = *t;
  } else if (auto t2 = web::html_title(page)) {
    preview.title = *t2;
  } else {
    preview.title = title_from_url(link);
  }
  if (auto name = web::meta_content(page, "og:site_name")) preview.site = *name;
  if (picture) {
    auto data_url = fetch_as_data_url(*picture, link, time_limit);
    preview.image = data_url ? *data_url : *picture;
  }
  preview.icon = page_icon(page, link).value_or(fallback_icon);
  return preview;
}

}  // namespace zelvo
