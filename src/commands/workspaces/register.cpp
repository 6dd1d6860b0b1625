/*
 * Adds the workspace commands to the table through their one registrar.
 */
#include "commands/workspaces/register.h"

#include "commands/workspaces/workspaces.h"

namespace zelvo {

void register_workspaces_commands(CommandTable& table) {
  register_workspace_commands(table);
}

}  // namespace zelvo
