/*
 * Imports one picture from a web link in at most two downloads. The first download's bytes are
 * sniffed: a known picture format is stored at once, and otherwise an HTML or untyped page is read
 * for its og:image or twitter:image meta value. That value is resolved against the URL the page
 * was reached at and downloaded as the second. import_picture is the last step shared by both
 * paths: it turns away a download cut at the size limit and passes the bytes to import_image.
 * Every early exit pushes a failure text into the result rather than returning an error.
 * emit_link_progress and ignore_progress build the progress callbacks the callers pass in.
 */
#include "commands/links/import_url.h"

#include <string>
#include <utility>

#include "commands/imports/import_image.h"
#include "commands/links/link_title.h"
#include "core/unicode.h"
#include "media/sniff.h"
#include "web/html.h"
#include "web/links.h"
#include "web/page_text.h"
#include "web/text.h"

namespace zelvo {
namespace {

// The stored extension comes from the sniffed format, never from the URL or the content type. A
// failure that import_image returns is added to result.failed as text; on success import_image,
// which is given `result`, records the outcome itself.
void import_picture(AppState& state, const web::DownloadedLink& download, media::ImageFormat format,
                    std::string title, const std::string& link, std::optional<std::int64_t> collection_id,
                    std::optional<std::uint64_t> generation, ImportResult& result) {
  // A body cut at the download limit never reaches import_image.
  if (download.cut) {
    result.failed.emplace_back(CUT_PICTURE_TEXT);
    return;
  }
  const web::Bytes& bytes = download.body;
  ImportInfo info{std::string(media::format_extension(format)), std::move(title), link, collection_id, {}, generation};
  Status imported = import_image(state, bytes, info, result);
  if (!imported.ok()) result.failed.push_back(imported.error().text);
}

}  // namespace

void import_from_link(AppState& state, std::string_view text, std::optional<std::int64_t> collection_id,
                      ImportResult& result, const web::ProgressFn& progress, const web::DownloadLimits& limits,
                      std::optional<std::uint64_t> generation) {
  const std::string link(trim_white_space(text));
  if (!web::is_web_link(link)) {
    result.failed.emplace_back(ENTER_A_LINK_TEXT);
    return;
  }
  // Fixed before any download, so a library switch during either download is measured against the
  // library that was current when the import began.
  if (!generation) generation = library_generation(state);
  auto first = web::download_link(link, progress, limits);
  if (!first.ok()) {
    result.failed.push_back(first.error().text);
    return;
  }
  // Sniffing comes before any content-type check, so a picture link is imported whatever type the
  // server claims. With no page to read, the title comes from the URL.
  if (auto format = media::sniff_format(first->body)) {
    import_picture(state, *first, *format, title_from_url(link), link, collection_id, generation, result);
    return;
  }
  const std::string& type = first->content_type;
  // Only a non-empty type without "html" is refused: "text/html; charset=utf-8" goes on,
  // "application/pdf" fails, and an empty type is read as a page.
  if (type.find("html") == std::string::npos && !type.empty()) {
    result.failed.emplace_back(NOT_AN_IMAGE_LINK_TEXT);
    return;
  }

  // Decoded with the charset the first response declared.
  const std::string page = web::page_text(first->body, first->charset);
  std::optional<std::string> title = web::page_title(page);
  std::optional<std::string> picture = web::meta_content(page, "og:image");
  // twitter:image is read only when the page has no og:image.
  if (!picture) picture = web::meta_content(page, "twitter:image");
  if (!picture) {
    result.failed.emplace_back(PAGE_WITHOUT_IMAGE_TEXT);
    return;
  }

  // Resolved against first->url, the URL reached after any redirects, not the link as typed:
  // "/img/a.png" on a page redirected to another host points at that host.
  auto second = web::download_link(web::resolve_link(*picture, first->url), progress, limits);
  if (!second.ok()) {
    result.failed.push_back(second.error().text);
    return;
  }
  // The preview picture must sniff as a supported format; its content type is not consulted.
  auto format = media::sniff_format(second->body);
  if (!format) {
    result.failed.emplace_back(PREVIEW_NOT_SUPPORTED_TEXT);
    return;
  }
  // The page title wins; without one the title is made from the typed link, not from the picture's
  // URL.
  import_picture(state, *second, *format, title ? *title : title_from_url(link), link, collection_id, generation, result);
}

// events, token and url are captured by value; with a null `events` each report is dropped.
web::ProgressFn emit_link_progress(EventSink* events, std::optional<std::string> token, std::optional<std::string> url) {
  return [events, token = std::move(token), url = std::move(url)](std::uint64_t done, bool known, std::uint64_t total) {
    if (!events) return;
    Json payload = Json::object();
    payload["done"] = done;
    // known == false sends a JSON null total whatever number was passed.
    payload["total"] = known ? Json(total) : Json(nullptr);
    payload["token"] = token ? Json(*token) : Json(nullptr);
    // "url" is left out, not set to null, when none was given.
    if (url) payload["url"] = Json(*url);
    events->emit(LINK_PROGRESS_EVENT, payload);
  };
}

void ignore_progress(std::uint64_t, bool, std::uint64_t) {}

}  // namespace zelvo
