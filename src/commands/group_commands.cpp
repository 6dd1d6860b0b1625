/*
 * Registers the group commands by handing the one table to each registration function in turn:
 * collections, boards, board items, board documents, then review marks.
 */
#include "commands/group_commands.h"

#include "commands/board_doc.h"
#include "commands/board_items.h"
#include "commands/boards.h"
#include "commands/collections.h"
#include "commands/review.h"

namespace zelvo {

void register_group_commands(CommandTable& table) {
  register_collection_commands(table);
  register_board_commands(table);
  register_board_item_commands(table);
  register_board_doc_commands(table);
  register_review_commands(table);
}

}  // namespace zelvo
