/*
 * Makes previews of dragged files without importing them: peek_images takes at most the first
 * PEEK_MAX_PATHS paths, and preview_of rejects non-importable extensions and missing or oversized
 * files before reading and encoding one. Every failure becomes null.
 */
#include "commands/imports/previews.h"

#include <sys/stat.h>

#include <optional>

#include "commands/imports/image_files.h"
#include "commands/imports/read_image_file.h"
#include "media/preview.h"

namespace zelvo {
namespace {

std::optional<std::string> preview_of(const std::string& path) {
  if (!is_importable_ext(path)) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > PEEK_MAX_FILE_BYTES)
    return std::nullopt;
  auto file = read_image_file(path, ReadPurpose::Preview);
  if (!file.ok()) return std::nullopt;
  return media::preview_data_url(file->bytes);
}

}  // namespace

Json peek_images(const std::vector<std::string>& paths) {
  Json out = Json::array();
  // Paths past the limit are dropped, not reported as null, so the array is never longer than
  // PEEK_MAX_PATHS.
  for (std::size_t i = 0; i < paths.size() && i < PEEK_MAX_PATHS; ++i) {
    auto preview = preview_of(paths[i]);
    out.push_back(preview ? Json(*preview) : Json(nullptr));
  }
  return out;
}

}  // namespace zelvo
