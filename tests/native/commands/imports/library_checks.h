#pragma once
// Reading back what an import left in a library: rows and files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/app_state.h"

namespace zelvo::testing {

struct StoredRow {
  std::string id, title, ext, thumb_ext, hash, palette, source_url;
  std::int64_t width = 0, height = 0, size_bytes = 0, created_at = 0;
  std::optional<std::int64_t> deleted_at;
};

std::vector<StoredRow> stored_rows(AppState& state);
// Every row of a library database opened on its own (not the current one).
std::vector<StoredRow> stored_rows_at(const std::filesystem::path& library_dir);
// The names in a library's folder ("originals" or "thumbs"), sorted.
std::vector<std::string> folder_names(const std::filesystem::path& folder);
// A collection row made directly; answers its id.
std::int64_t make_collection(AppState& state, const std::string& name);
// added_at of the save in the collection, or none.
std::optional<std::int64_t> membership(AppState& state, std::int64_t collection_id, const std::string& item_id);

}  // namespace zelvo::testing
