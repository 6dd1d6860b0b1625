#pragma once
// The compiled-in application context: identity, the one window, what the page
// may call, the embedded page assets and the default window icon. Built once at
// start-up and never changed while the program runs.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "main/page_assets.h"

namespace zelvo {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct WindowConfig {
  std::string label;
  std::string page;  // an embedded asset path
  std::string title;
  int width = 0, height = 0;          // the initial inner size
  int min_width = 0, min_height = 0;  // no maximum
  TitleBarStyle title_bar = TitleBarStyle::Visible;
  bool hidden_title = false;
  int buttons_x = 0, buttons_y = 0;  // where the window buttons sit over the page
  Rgba background{255, 255, 255, 255};
  bool file_drop = true;
};

// What one window's page may call beyond the program's own commands.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

// Raw pixels, four 8-bit channels (red, green, blue, alpha) a pixel.
struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  std::vector<Capability> capabilities;
  std::span<const PageAsset> assets;
  WindowIcon icon;

  const WindowConfig& main_window() const { return windows.front(); }
};

AppContext build_context();

// The body of the context thread: builds the context on the heap and hands it
// to the joining thread (the argument is unused, the result an AppContext*,
// or nullptr after writing the failure to standard error).
void* context_thread_main(void*);

}  // namespace zelvo
