#pragma once
// Copying one original into a folder that the user chose, under a new name
// that nothing else holds: "name.ext", else "name 2.ext", "name 3.ext", ...
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zelvo {

// Creates the target exclusively (never replacing anything that exists there,
// never following a link in its place), then fills it from `source` (a clone
// where the file system allows it, else a copy) with the source's mode and
// times where the folder keeps them. Answers the written path, or the
// operating-system error text of a failed write; a target that could not be
// filled is removed again.
Result<std::filesystem::path> copy_to_new_file(const std::filesystem::path& source,
                                               const std::filesystem::path& folder, std::string_view name,
                                               std::string_view ext);

}  // namespace zelvo
