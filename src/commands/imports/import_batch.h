#pragma once
// Batch import of dropped or picked paths, files and folders alike: folders
// are walked for pictures, each picture is read (converted when HEIC, HEIF or
// AVIF) and imported one after the other, and "import-progress" tells the page
// how far the batch has come. No single file stops the batch: its failure
// becomes "name: reason" in the result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/imports/import_result.h"
#include "core/events.h"
#include "core/runtime.h"
#include "store/app_state.h"

namespace zelvo {

inline constexpr const char* IMPORT_PROGRESS_EVENT = "import-progress";
inline constexpr const char* UNSUPPORTED_TYPE_TEXT = "unsupported type";

// {"done": done, "total": total}
Json progress_payload(std::size_t done, std::size_t total);

// "<n> files: " (or "1 file: ") and WORKSPACE_SWITCHED_TEXT: one entry for
// all the pictures a workspace switch left, rather than one for each.
std::string switched_failure(std::size_t files);

// Sends import-progress before each file and once more at the end (done 0,
// total 0 when nothing was found). events may be null. Runs on a blocking-pool
// thread. `failed` lists the directly named files of an unsupported type
// first, then the per-file failures in walk order. With a pool, files are read
// and hashed a few ahead of the import (commands/imports/read_ahead.h); the
// imports themselves, their events and results keep the walk order. The batch
// belongs to the library of `generation` (none: the one current as it begins):
// at a switch it stops, reads nothing more (reads already running finish),
// sends no more events and reports the pictures not imported as one failure,
// switched_failure of their number.
ImportResult import_files(AppState& state, EventSink* events, const std::vector<std::string>& paths,
                          std::optional<std::int64_t> collection_id, Runtime* pool = nullptr,
                          std::optional<std::uint64_t> generation = std::nullopt);

}  // namespace zelvo
