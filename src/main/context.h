#pragma once
// The compiled-in application context: identity, the one window, the embedded
// page assets and the default window icon. Built once at start-up and never
// changed while the program runs.
#include <span>
#include <vector>

#include "main/page_assets.h"
#include "platform/shell_config.h"

namespace zelvo {

struct AppContext {
  platform::Identity identity;
  std::vector<platform::WindowConfig> windows;
  std::span<const PageAsset> assets;
  platform::WindowIcon icon;

  const platform::WindowConfig& main_window() const { return windows.front(); }
};

AppContext build_context();

// The body of the context thread: builds the context on the heap and hands it
// to the joining thread (the argument is unused, the result an AppContext*,
// or nullptr after writing the failure to standard error).
void* context_thread_main(void*);

}  // namespace zelvo
