#pragma once
// Import of one picture: the single road by which every picture enters a
// library (files and folders, raw bytes, links, the clipboard, drags). HEIC,
// HEIF and AVIF bytes are first converted as a file's are (read_image_file.h).
//
// Either the library already holds the same bytes (a duplicate: brought back
// from the Trash, filed into the collection, its id reported), or a new save
// is made: decoded with its orientation, thumbnail and palette made, files
// written under hidden names, the row inserted, then the files renamed into
// place under the same hold of the lock (store/leftovers.h: what a killed run
// leaves and how the next open finishes it).
// The db lock is held only for the duplicate check and for the insert. At the
// insert the hash is checked again (an overlapping import of the same bytes
// makes this one a duplicate) and so is the library (a workspace switch in
// between fails the picture); either way the files written are removed again,
// as they are after any later failure. An import given the generation its
// batch began in is checked against it at the first lock as well, so nothing
// of a batch reaches the library switched to while it ran.
//
// Runs on a blocking-pool thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/imports/import_result.h"
#include "core/result.h"
#include "store/app_state.h"
#include "store/sqlite.h"

namespace zelvo {

// Where a picture comes from, as the caller knows it.
struct ImportInfo {
  std::string ext;         // claimed extension; names the stored original only, never steers decoding
  std::string title;       // proposed title; may be empty or machine-made (then none is stored)
  std::string source_url;  // the link the picture came from, or empty
  std::optional<std::int64_t> collection_id;  // file the save (new or duplicate) into this collection
  std::string hash;  // content_hash of the bytes when the caller has it already; else worked out here
  // The library generation (DbGuard::generation) the import belongs to, read
  // when its batch began; none: the library current at the first lock.
  std::optional<std::uint64_t> generation;
};

// Adds at most one entry to result.added or result.duplicates; sets
// result.collection_deleted when the collection is gone by then (the save is
// kept in no collection). A failure is
// answered as its text (codec, file system, database, "empty image", ...),
// never put into result.failed: the caller does that in its own form.
Status import_image(AppState& state, std::span<const std::uint8_t> bytes, const ImportInfo& info,
                    ImportResult& result);

// The generation of the library an import belongs to, read as it begins: it
// may wait (a download, a clipboard owner, the other program of a drop) before
// its first write. `call_seq`, the seq of the page's call that asked for it,
// makes it the library current when that call arrived, not when it began to
// run (a paste's bytes still being read, a busy pool); 0: the one current now.
// None when the db lock is poisoned, which fails that write anyway.
std::optional<std::uint64_t> library_generation(AppState& state, std::uint64_t call_seq = 0);

// The picture failed because the current library changed while it was imported.
inline constexpr const char* WORKSPACE_SWITCHED_TEXT = "the workspace was switched during the import";

// The stored extension for a claimed one: lower case; tif → tiff, jpeg → jpg;
// jpg, png, gif, bmp, webp and tiff kept; anything else (empty too) → png.
std::string normalize_import_ext(std::string_view claimed);

}  // namespace zelvo
