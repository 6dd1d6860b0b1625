#pragma once
// Small previews of files dragged over the window, made before anything is
// imported. Nothing here touches the library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"

namespace zelvo {

inline constexpr std::size_t PEEK_MAX_PATHS = 3;
inline constexpr std::uint64_t PEEK_MAX_FILE_BYTES = 80ull * 1024 * 1024;

// One element per path among the first three: a "data:image/jpeg;base64,..."
// preview, or null for a path that is no importable picture, missing,
// larger than 80 MiB, or fails to read, convert or decode. Never fails.
Json peek_images(const std::vector<std::string>& paths);

}  // namespace zelvo
