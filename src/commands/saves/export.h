#pragma once
// Handing saves over to the rest of the desktop: export to a folder, save a
// text file, copy to the clipboard, open, reveal, open a web link.
#include <filesystem>
#include <span>
#include <string>

#include "core/result.h"

namespace zelvo {

struct AppState;
class CommandTable;

struct ItemOriginal {
  std::string title;
  std::string ext;
  std::filesystem::path path;  // <library>/originals/<id>.<ext>
};

// The save's title and the path of its original, found in the library whose
// connection answered ("item not found" when no row has the id).
Result<ItemOriginal> item_original(AppState& state, const std::string& id);

// Copies the originals of the saves into `folder`, in order, named by their
// sanitised titles; stops at the first failure. The number of files written.
Result<std::int64_t> export_to_folder(AppState& state, std::span<const std::string> ids,
                                      const std::filesystem::path& folder);

// export_items, save_text_file
void register_export_commands(CommandTable& table);

}  // namespace zelvo
