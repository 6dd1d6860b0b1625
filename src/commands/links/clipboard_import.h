#pragma once
// The general clipboard as a source of saves: paste_clipboard adds the copied
// files, picture or web link; clipboard_link only looks, and answers a copied
// web link that no save outside the Trash comes from yet.
#include <cstdint>
#include <optional>
#include <string>

#include "commands/imports/import_result.h"
#include "core/result.h"
#include "core/services.h"
#include "media/picture.h"
#include "store/app_state.h"

namespace zelvo {

inline constexpr const char* NO_IMAGE_ON_CLIPBOARD_TEXT = "there is no image on the clipboard";
inline constexpr const char* CLIPBOARD_IMAGE_DAMAGED_TEXT = "the clipboard image is damaged";
inline constexpr std::size_t CLIPBOARD_LINK_MAX_BYTES = 2048;
inline constexpr const char* CLIPBOARD_LINK_SQL =
    "SELECT 1 FROM items WHERE source_url = ?1 AND deleted_at IS NULL LIMIT 1";

// Files first (imported as a batch, with import-progress), then a picture
// (decoded by our own codec, saved as PNG titled "Pasted image"), then a web
// link (its "link-progress" events carry `token` and the link, the first one
// {done 0, total null} before the download starts), into the workspace the
// call (`seq`, 0: none) was asked in. Runs on a blocking-pool thread.
Result<ImportResult> paste_clipboard_task(Services& services, std::optional<std::int64_t> collection_id,
                                          std::uint64_t seq = 0, std::optional<std::string> token = std::nullopt);

// A decoded clipboard picture's 8-bit RGBA pixels as PNG bytes; "the clipboard
// image is damaged" when they hold fewer than width × height × 4 bytes.
Result<media::Bytes> pasted_picture_png(const media::PixelBuffer& pixels);

// The trimmed copied text when it is a web link of at most 2,048 bytes that no
// live save has as its source link; otherwise none.
Result<std::optional<std::string>> clipboard_link(Services& services, AppState& state);

}  // namespace zelvo
