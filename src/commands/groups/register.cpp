#include "commands/groups/register.h"

#include "commands/groups/app_icon_command.h"
#include "commands/groups/board_doc.h"
#include "commands/groups/board_items.h"
#include "commands/groups/boards.h"
#include "commands/groups/collections.h"
#include "commands/groups/review.h"

namespace zelvo {

// Each registrar adds its own command names to the same shared table, in this order.
void register_groups_commands(CommandTable& table) {
  register_collection_commands(table);
  register_board_commands(table);
  register_board_item_commands(table);
  register_board_doc_commands(table);
  register_review_commands(table);
  register_app_icon_commands(table);
}

}  // namespace zelvo
