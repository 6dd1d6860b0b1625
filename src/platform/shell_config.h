#pragma once
// What the shell is built from: the program's identity, its one window, the
// window icon and the page files it serves. Plain data that start-up fills in,
// so the platform layer knows nothing of how the program configures itself.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zelvo::platform {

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
  std::string page;  // the path of a page file
  std::string title;
  int width = 0, height = 0;          // the initial inner size
  int min_width = 0, min_height = 0;  // no maximum
  TitleBarStyle title_bar = TitleBarStyle::Visible;
  bool hidden_title = false;
  int buttons_x = 0, buttons_y = 0;  // where the window buttons sit over the page
  Rgba background{255, 255, 255, 255};
  bool file_drop = true;
};

// Raw pixels, four 8-bit channels (red, green, blue, alpha) a pixel.
struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// One file of the page, ready to serve.
struct PageFile {
  std::string content_type;
  std::string body;
};

// The page file at a request path ("/" and "" mean the page): nullopt when
// there is none, an error when it cannot be read. Called from the main thread.
using PageFiles = std::function<Result<std::optional<PageFile>>(std::string_view path)>;

struct ShellConfig {
  Identity identity;
  WindowConfig window;
  WindowIcon icon;
  PageFiles page_files;
};

}  // namespace zelvo::platform
