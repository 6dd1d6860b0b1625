#pragma once
#include "core/command_table.h"

namespace zelvo {
// set_app_icon: a main-thread job on Services::app_icon.
void register_app_icon_commands(CommandTable& table);
}  // namespace zelvo
