#pragma once
// The registrar of the imports commands: pictures from the page, dropped files and folders, the open-file dialog and previews.
namespace zelvo {

class CommandTable;

void register_imports_commands(CommandTable& table);

}  // namespace zelvo
