#pragma once
// sound_load and sound_play: main-thread jobs on Services::sounds.
#include "core/command_table.h"

namespace zelvo {
void register_sound_commands(CommandTable& table);
}  // namespace zelvo
