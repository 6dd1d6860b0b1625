#pragma once
// Boards: create, rename, delete and the listing with stickers and preview map.
#include <vector>

#include "commands/groups/group_summaries.h"
#include "core/command_table.h"

namespace zelvo {

// Every board, newest first: live count, 4 topmost covers, stickers and up
// to 40 layout tiles. The caller holds the db lock.
Result<std::vector<GroupSummary>> list_board_summaries(db::Connection& conn);

// create_board, rename_board, delete_board, list_boards.
void register_board_commands(CommandTable& table);

}  // namespace zelvo
