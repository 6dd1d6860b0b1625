#pragma once
// Calls a command through the command table the way the shell does, while
// this thread owns and runs the default main context (the window's main
// thread), so main-thread jobs and clipboard requests are served.
#include <glib.h>

#include <chrono>
#include <future>
#include <memory>

#include "core/command_table.h"

namespace zelvo::test {

inline Answer call_with_main_loop(const CommandTable& table, Services& services, Call call) {
  auto p = std::make_shared<std::promise<Answer>>();
  auto f = p->get_future();
  g_main_context_acquire(g_main_context_default());
  bool known = invoke_handler(table, services, std::move(call), [p](Answer a) { p->set_value(std::move(a)); });
  while (known && f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  g_main_context_release(g_main_context_default());
  return known ? f.get() : err("not a command");
}

}  // namespace zelvo::test
