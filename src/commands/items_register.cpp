// The registrar of the saves area: every command of saves, tags, trash and export.
#include "commands/export.h"
#include "commands/items.h"
#include "commands/listing.h"
#include "commands/tags.h"
#include "commands/trash.h"
#include "main/command_table.h"

namespace zelvo {

void register_saves_commands(CommandTable& table) {
  add_listing_commands(table);
  add_item_commands(table);
  add_tag_commands(table);
  add_trash_commands(table);
  add_export_commands(table);
  add_clipboard_commands(table);
  add_open_commands(table);
}

}  // namespace zelvo
