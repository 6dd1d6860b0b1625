// zelvo-e2e: zelvo with WebKit automation allowed, for the real-window tests.
// WebKitWebDriver starts it with --automation; no other option is read.
#include <cstdio>
#include <cstring>

#include "main/app.h"

namespace zelvo {
void register_e2e_commands(CommandTable& table);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") != 0) {
      std::fprintf(stderr, "zelvo-e2e: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  zelvo::AppOptions options;
  options.automation = true;
  options.extra_commands = zelvo::register_e2e_commands;
  zelvo::run_app(options);
}
