#pragma once
// Import from a web link: a link straight to a picture, or to a page whose
// preview picture is then saved. Every outcome, failures included, goes into
// the ImportResult; "link-progress" tells the page how far a download is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/imports/import_result.h"
#include "core/events.h"
#include "store/app_state.h"
#include "web/download.h"

namespace zelvo {

inline constexpr const char* LINK_PROGRESS_EVENT = "link-progress";
inline constexpr const char* ENTER_A_LINK_TEXT = "enter a link that starts with https://";
inline constexpr const char* NOT_AN_IMAGE_LINK_TEXT = "this link doesn't point to an image";
inline constexpr const char* PAGE_WITHOUT_IMAGE_TEXT = "this page has no image to save";
inline constexpr const char* PREVIEW_NOT_SUPPORTED_TEXT = "the page's preview image is not supported";
// A picture whose download was cut at the size limit is never stored: some
// decoders would accept the cut file and show a half-grey save.
inline constexpr const char* CUT_PICTURE_TEXT = "the picture is larger than the download limit and cannot be decoded";

// Appends exactly one entry to `result`. The stored source link is the trimmed
// link as given, also when the picture came from the page's preview picture.
// Runs on a blocking-pool thread. The import belongs to the library of
// `generation` (none: the one current as it begins): after a switch during the
// download it fails with WORKSPACE_SWITCHED_TEXT and stores nothing.
void import_from_link(AppState& state, std::string_view link, std::optional<std::int64_t> collection_id,
                      ImportResult& result, const web::ProgressFn& progress, const web::DownloadLimits& limits = {},
                      std::optional<std::uint64_t> generation = std::nullopt);

// The progress callback of import_url: one "link-progress" {done, total, token}
// per report, total null while no length is known. The token is the one the
// page gave with the call (null without one): each download card of the page
// takes only its own download's events. With `url` (a pasted link, which the
// page did not know) each event also carries "url".
web::ProgressFn emit_link_progress(EventSink* events, std::optional<std::string> token = std::nullopt,
                                   std::optional<std::string> url = std::nullopt);

// For a download nobody watches.
void ignore_progress(std::uint64_t done, bool known, std::uint64_t total);

}  // namespace zelvo
