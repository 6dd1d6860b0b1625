#pragma once
// The registrar of the workspaces commands: the libraries the user keeps and switches between.
namespace zelvo {

class CommandTable;

void register_workspaces_commands(CommandTable& table);

}  // namespace zelvo
