#pragma once
// Tags on saves: adding, removing, listing with covers, renaming, deleting,
// and the pruning of tags that no save carries any longer.
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

class CommandTable;

inline constexpr const char* PRUNE_TAGS_SQL =
    "DELETE FROM tags WHERE id NOT IN (SELECT DISTINCT tag_id FROM item_tags)";

// Deletes every tag that no save (live or trashed) carries. The caller holds the db lock.
Status prune_tags(db::Connection& conn);

// A name as add_tag stores it: white space trimmed, leading "#" removed, trimmed again.
std::string clean_tag_name(std::string_view name);

// add_tag, remove_tag, list_tags, rename_tag, delete_tag
void register_tag_commands(CommandTable& table);

}  // namespace zelvo
