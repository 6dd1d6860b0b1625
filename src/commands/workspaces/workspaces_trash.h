#pragma once
// Moving a deleted workspace's folder into the user's freedesktop Trash.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace zelvo {

// "zelvo workspace – " (en dash) before the sanitised name in the Trash.
inline constexpr std::string_view TRASHED_WORKSPACE_PREFIX = "zelvo workspace \u2013 ";

// $XDG_DATA_HOME/Trash, or $HOME/.local/share/Trash; "HOME is not set" when
// neither is known.
Result<std::filesystem::path> user_trash_dir();

// Moves `folder` in one rename to <trash>/files/<name>, where <name> is the
// prefix and the sanitised `library_name`, or that followed by " 2", " 3", ...
// (the first free one), after <trash>/info/<name>.trashinfo was written whole
// and flushed under a hidden name and only then given its own. The Trash's
// `files` and `info` folders are made when missing. Failures give
// "could not move the library to Trash: <io error text>". Answers the new path.
Result<std::filesystem::path> move_to_trash(const std::filesystem::path& folder, const std::filesystem::path& trash,
                                            std::string_view library_name);

// Undoes move_to_trash: `trashed` (the path it answered) goes back to
// `folder`, never over something that took that name meanwhile, and then its
// info file is removed.
Status put_back_from_trash(const std::filesystem::path& trashed, const std::filesystem::path& folder,
                           const std::filesystem::path& trash);

}  // namespace zelvo
