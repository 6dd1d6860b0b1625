/*
 * Registers the imports area by delegating to register_import_commands.
 */
#include "commands/imports/register.h"

#include "commands/imports/import_commands.h"

namespace zelvo {

void register_imports_commands(CommandTable& table) {
  register_import_commands(table);
}

}  // namespace zelvo
