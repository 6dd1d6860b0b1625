#pragma once
// The workspace commands: create, list, switch, rename and delete libraries,
// the current library's folder sizes, showing its folder, and the library
// the start could not open.
namespace zelvo {

class CommandTable;

void register_workspace_commands(CommandTable& table);

}  // namespace zelvo
