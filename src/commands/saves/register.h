#pragma once
// The registrar of the saves commands: saves, tags, trash, export, the clipboard and the opener.
namespace zelvo {

class CommandTable;

void register_saves_commands(CommandTable& table);

}  // namespace zelvo
