#pragma once
// The program's main routine: assembles the shell with the program's own
// pieces, builds the compiled-in context and runs the event loop.
#include "core/command_table.h"

namespace zelvo {

struct AppOptions {
  bool automation = false;  // test build: WebKitWebDriver may drive the window
  void (*extra_commands)(CommandTable&) = nullptr;  // test build: its own commands
};

// Never returns: the process ends when the event loop ends.
[[noreturn]] void run_app(const AppOptions& options = {});

}  // namespace zelvo
