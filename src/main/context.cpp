/*
 * Builds the fixed application context: one main window with an overlay title bar showing
 * index.html, the embedded page assets, and a 1024-pixel icon drawn at start-up.
 * context_thread_main wraps the build so a thread can hand the heap-allocated result to whoever
 * joins it. Any exception is written to standard error and turned into a null result.
 */
#include "main/context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace zelvo {
namespace {

constexpr int ICON_SIZE = 1024;

// The default window icon: a dark rounded square with a soft top light, drawn
// here rather than shipped as a file because the context carries raw pixels.
platform::WindowIcon draw_default_icon() {
  platform::WindowIcon icon{ICON_SIZE, ICON_SIZE, std::vector<std::uint8_t>(std::size_t(ICON_SIZE) * ICON_SIZE * 4)};
  constexpr double MARGIN = 100, RADIUS = 185;
  constexpr double LO = MARGIN, HI = ICON_SIZE - MARGIN;
  std::uint8_t* p = icon.rgba.data();
  for (int y = 0; y < ICON_SIZE; ++y) {
    // t runs from 0 at the square's top edge (y=100) to 1 at its bottom (y=924); rows in the
    // margin fall slightly outside that range, but they are fully transparent.
    double t = (y - LO) / (HI - LO);
    auto shade = [t](double top, double bottom) { return std::uint8_t(std::lround(top + (bottom - top) * t)); };
    std::uint8_t r = shade(0x3a, 0x0f), g = shade(0x3a, 0x0f), b = shade(0x46, 0x11);
    for (int x = 0; x < ICON_SIZE; ++x, p += 4) {
      // Distance outside the rounded square, for a one-pixel soft edge.
      double dx = std::max({LO + RADIUS - (x + 0.5), (x + 0.5) - (HI - RADIUS), 0.0});
      double dy = std::max({LO + RADIUS - (y + 0.5), (y + 0.5) - (HI - RADIUS), 0.0});
      double out = std::sqrt(dx * dx + dy * dy) - RADIUS;
      // An out of -0.5 or less gives full cover and 0.5 or more gives none; a pixel centre exactly
      // on the edge gets 0.5, which is alpha 128.
      double cover = std::clamp(0.5 - out, 0.0, 1.0);
      p[0] = r, p[1] = g, p[2] = b, p[3] = std::uint8_t(std::lround(cover * 255));
    }
  }
  return icon;
}

}  // namespace

AppContext build_context() {
  AppContext ctx;
  ctx.identity = {"zelvo", "0.1.0", "app.fyx.desktop", "A local-first library for visual inspiration"};
  platform::WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "zelvo";
  main.width = 1320, main.height = 860;
  main.min_width = 820, main.min_height = 540;
  main.title_bar = platform::TitleBarStyle::Overlay;
  main.hidden_title = true;
  main.buttons_x = 22, main.buttons_y = 22;
  main.background = {0x0f, 0x0f, 0x11, 0xff};
  main.file_drop = true;
  ctx.windows.push_back(std::move(main));
  ctx.assets = embedded_page_assets();
  ctx.icon = draw_default_icon();
  return ctx;
}

void* context_thread_main(void*) {
  try {
    return new AppContext(build_context());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the generated context panicked during creation: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "the generated context panicked during creation\n");
  }
  return nullptr;
}

}  // namespace zelvo
