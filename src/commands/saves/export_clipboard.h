#pragma once
// copy_image and copy_text: a save's picture or a text onto the clipboard.
namespace zelvo {

class CommandTable;

void register_clipboard_commands(CommandTable& table);

}  // namespace zelvo
