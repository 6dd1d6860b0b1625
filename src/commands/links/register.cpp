/*
 * Registers the links commands by handing the table to register_link_commands.
 */
#include "commands/links/register.h"

#include "commands/links/link_commands.h"

namespace zelvo {

void register_links_commands(CommandTable& table) {
  register_link_commands(table);
}

}  // namespace zelvo
