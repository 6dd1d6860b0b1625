#pragma once
// Review marks and view counts of saves.
#include "core/command_table.h"

namespace zelvo {
// mark_reviewed, clear_reviewed, mark_viewed.
void register_review_commands(CommandTable& table);
}  // namespace zelvo
