#pragma once
// Library folders that no registry entry names. A deleted workspace's folder
// goes to the user's Trash, from where the desktop may put it back where it
// was; the next start lists it again. The folder's own name is its id, and
// its name travels with it in `workspace-name.json` at the folder's top,
// {"name": "<name>"}, written just before the move. Pictures are only ever
// read from `originals` and `thumbs`, so nothing takes the file for one.
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "store/registry.h"

namespace zelvo {

inline constexpr const char* WORKSPACE_NAME_FILE = "workspace-name.json";
// The name of a folder listed again that carries none.
inline constexpr const char* RESTORED_WORKSPACE_NAME = "Restored workspace";

// Writes the name file into `library_dir`, flushed to disk. The error is
// io_error_text of the failure.
Status write_workspace_name(const std::filesystem::path& library_dir, std::string_view name);

// Entries for the folders that hold a library database (`fyx.sqlite`, or the
// legacy `nilu.sqlite`) and that no entry of `registry` names by id or
// folder: "Libraries/<id>" whose name is a UUID as new ids are, and the first
// library's "Library" (id "default") when no entry is that one. Each is named
// from its name file, else RESTORED_WORKSPACE_NAME. The first library comes
// first, then the others in the order of their ids. A folder without a
// database (one whose making was cut short) is left out.
std::vector<LibEntry> unlisted_libraries(const std::filesystem::path& data_dir, const Registry& registry);

}  // namespace zelvo
