/*
 * Fills one command table with the saves commands by passing it in turn to seven registrars:
 * listing, items, tags, the Trash, export, the clipboard and the opener.
 */
#include "commands/saves/register.h"

#include "commands/saves/export.h"
#include "commands/saves/export_clipboard.h"
#include "commands/saves/export_open.h"
#include "commands/saves/items.h"
#include "commands/saves/listing.h"
#include "commands/saves/tags.h"
#include "commands/saves/trash.h"

namespace zelvo {

void register_saves_commands(CommandTable& table) {
  register_listing_commands(table);
  register_item_commands(table);
  register_tag_commands(table);
  register_trash_commands(table);
  register_export_commands(table);
  register_clipboard_commands(table);
  register_open_commands(table);
}

}  // namespace zelvo
