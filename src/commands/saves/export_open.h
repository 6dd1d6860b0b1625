#pragma once
// open_url, open_item and reveal_item: links, originals and their folders,
// handed to the system's opener.
namespace zelvo {

class CommandTable;

void register_open_commands(CommandTable& table);

}  // namespace zelvo
