#pragma once
// Replacing a whole file so that it is never seen half written: the new bytes
// go to a temporary file in the same folder, are flushed, and that file is
// renamed over the target in one step. Until the rename the earlier file stays
// as it was; a write that fails removes the temporary file again.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace zelvo {

// Writes all of `bytes` to `fd`, going on after interruptions. The error is
// the operating system's text.
Status write_all(int fd, std::string_view bytes);

// Replaces the file the user chose, under a hidden temporary name of its own
// beside it. A link in its place is followed, so the file it leads to is the
// one replaced. A file this process may not write is refused, as writing it
// in place would be. The new file keeps the permission bits of the one it
// replaces; a new one gets the usual ones under the umask.
Status replace_file(const std::filesystem::path& target, std::string_view bytes);

// The same through a fixed temporary name, which the owner of the folder
// sweeps after a run killed part-way; a file left there is written over.
Status replace_file_through(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view bytes);

}  // namespace zelvo
