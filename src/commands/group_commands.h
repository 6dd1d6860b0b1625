#pragma once
#include "main/command_table.h"

namespace zelvo {
// Every command of collections, boards, board items and documents, and review marks.
void register_group_commands(CommandTable& table);
}  // namespace zelvo
