#pragma once
// For tests whose thread is the window's main thread: runs the default main
// context's pending work until a condition holds.
#include <glib.h>

#include <chrono>
#include <thread>

namespace zelvo::testing {

// Runs the main loop until `ready()` (false once 20 s have passed).
template <class F>
bool run_main_until(F ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zelvo::testing
