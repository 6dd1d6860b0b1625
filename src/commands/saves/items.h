#pragma once
// Single saves and the library as a whole: one save's details, the edits of
// its title, note and link, the favourite flag, and the five view counts.
#include <optional>
#include <string>

#include "core/args.h"
#include "core/result.h"

namespace zelvo {

class CommandTable;

// The argument `patch` of update_item: a field is written only when it holds a string.
struct ItemPatch {
  std::optional<std::string> title;
  std::optional<std::string> note;
  std::optional<std::string> source_url;
};
Result<ItemPatch> read_item_patch(const Args& args, const char* key);

// get_item, update_item, set_favorite, counts
void register_item_commands(CommandTable& table);

}  // namespace zelvo
