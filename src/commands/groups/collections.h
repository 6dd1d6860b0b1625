#pragma once
// Collections: create, rename, delete, covers, membership and the listing.
#include "core/command_table.h"

namespace zelvo {
// create_collection, rename_collection, delete_collection, set_collection_cover,
// add_to_collection, remove_from_collection, item_collections, list_collections.
void register_collection_commands(CommandTable& table);
}  // namespace zelvo
