#pragma once
// The page's import commands: import_bytes (a pasted picture as the raw
// request body, with the x-ext, x-title and x-collection headers),
// import_paths (dropped files and folders), pick_and_import (the open-file
// dialog) and peek_images (previews of dragged files). Each answers the
// ImportResult; the imports themselves run on the blocking pool.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/command_table.h"

namespace zelvo {

inline constexpr const char* RAW_BODY_EXPECTED_TEXT = "expected a raw image body";
inline constexpr const char* PASTED_IMAGE_TITLE = "Pasted image";
inline constexpr const char* IMPORT_DIALOG_TITLE = "Import images";
inline constexpr const char* IMPORT_DIALOG_FILTER = "Images";
// Answered when an import runs before the setup step has opened a library.
inline constexpr const char* NO_LIBRARY_TEXT = "the library is not open yet";

// The shared state, for the imports that look it up inside their blocking work
// rather than take it as the command's state argument; NO_LIBRARY_TEXT as the
// shell's error text before the setup step has put it in place.
Result<std::shared_ptr<AppState>> library_state(Services& services);

// The x-collection header: an optional sign and decimal digits in the signed
// 64-bit range; anything else names no collection.
std::optional<std::int64_t> parse_collection_header(std::string_view text);

void register_import_commands(CommandTable& table);

}  // namespace zelvo
