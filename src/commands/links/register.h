#pragma once
// The registrar of the links commands: link previews, imports from links, the clipboard and drags.
namespace zelvo {

class CommandTable;

void register_links_commands(CommandTable& table);

}  // namespace zelvo
