#pragma once
// Tags on saves: adding, removing, listing with covers, renaming, deleting,
// and the pruning of tags that no save carries any longer.
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

class CommandTable;

// Every tag with its count of live saves and of those in the Trash (a
// deletion takes it off both), and the covers of one tag.
inline constexpr const char* LIST_TAGS_SQL =
    "SELECT t.id, t.name, count(i.id), t.used_at, count(it.item_id) - count(i.id) FROM tags t\n"
    "         LEFT JOIN item_tags it ON it.tag_id = t.id\n"
    "         LEFT JOIN items i ON i.id = it.item_id AND i.deleted_at IS NULL\n"
    "         GROUP BY t.id ORDER BY t.name COLLATE NOCASE";
inline constexpr const char* TAG_COVERS_SQL =
    "SELECT i.id || '.' || i.thumb_ext, i.palette FROM item_tags it JOIN items i ON i.id = it.item_id\n"
    "         WHERE it.tag_id = ?1 AND i.deleted_at IS NULL ORDER BY i.created_at DESC LIMIT 4";

inline constexpr const char* PRUNE_TAGS_SQL =
    "DELETE FROM tags WHERE id NOT IN (SELECT DISTINCT tag_id FROM item_tags)";

// Deletes every tag that no save (live or trashed) carries. The caller holds the db lock.
Status prune_tags(db::Connection& conn);

// A name as add_tag stores it: white space trimmed, leading "#" removed, trimmed again.
std::string clean_tag_name(std::string_view name);

// add_tag, remove_tag, list_tags, rename_tag, delete_tag
void register_tag_commands(CommandTable& table);

}  // namespace zelvo
