#pragma once
// The command registrars of every area that is built, gathered at configure time.
#include "core/command_table.h"

namespace zelvo {

// Fills the table with every command of every area (registrars.cpp is generated).
void register_all_commands(CommandTable& table);

}  // namespace zelvo
