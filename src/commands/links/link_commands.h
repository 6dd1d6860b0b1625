#pragma once
// The link, clipboard and drag commands: link_preview, import_url,
// paste_clipboard, clipboard_link, drag_source and import_drag_image.
namespace zelvo {

class CommandTable;

void register_link_commands(CommandTable& table);

}  // namespace zelvo
