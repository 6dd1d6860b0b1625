#pragma once
// Copying one original into a folder that the user chose, under a new name
// that nothing else holds: "name.ext", else "name 2.ext", "name 3.ext", ...
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zelvo {

// Fills a hidden temporary file in the folder from `source` (a clone where the
// file system allows it, else a copy) with the source's mode and times where
// the folder keeps them, flushes it, and only then gives it the first free
// name (never replacing anything that holds a name by then, a link included).
// Answers the written path, or the operating-system error text of a failed
// write; the temporary file of a copy that failed is removed again.
Result<std::filesystem::path> copy_to_new_file(const std::filesystem::path& source,
                                               const std::filesystem::path& folder, std::string_view name,
                                               std::string_view ext);

}  // namespace zelvo
