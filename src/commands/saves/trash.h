#pragma once
// The Trash: moving saves in and out, and deleting saves for good (their rows,
// then their original and thumbnail files).
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

class CommandTable;

// What is left of a deleted save: enough to find its two files.
struct DeletedRow {
  std::string id;
  std::string ext;
  std::string thumb_ext;
};

// Deletes the rows of the saves in the Trash (unknown ids and saves in the
// gallery are passed over), then prunes
// tags that no save carries. The caller holds the db lock. Before each row
// goes, its files in `library_dir` (the folder read under the same lock) are
// moved to their hidden deleting names (store/leftovers.h); a failed delete
// puts them back. A save whose file cannot be moved (and so could not be
// removed) ends the delete there with io_error_text of the reason: its row
// and files stay, while the saves before it stay deleted, as after any
// failing statement. A missing file is no obstacle.
Result<std::vector<DeletedRow>> delete_item_rows(db::Connection& conn, const std::filesystem::path& library_dir,
                                                 std::span<const std::string> ids);

// Removes each deleted save's original and thumbnail (under their hidden
// deleting names) from `library_dir`, the folder of the library whose rows
// were deleted (read under the same db lock, so rows and files always belong
// to one library). Failures are ignored: what is left under a hidden name is
// removed when the library is next opened.
void delete_item_files(const std::filesystem::path& library_dir, std::span<const DeletedRow> rows);

// trash_items, restore_items, delete_forever, empty_trash
void register_trash_commands(CommandTable& table);

}  // namespace zelvo
