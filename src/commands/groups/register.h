#pragma once
// The registrar of the groups commands: collections, boards, board items and documents, review marks and the window icon.
namespace zelvo {

class CommandTable;

void register_groups_commands(CommandTable& table);

}  // namespace zelvo
