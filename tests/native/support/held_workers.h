#pragma once
// For tests of commands that wait for the user (a dialog left open, a drag
// read): a gate those waits hang on, and the check that the runtime's task
// workers are still free to serve other commands meanwhile.
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "core/runtime.h"

namespace zelvo::testing {

// Waits are held until open() (and no longer once it was called).
class Gate {
 public:
  void wait() {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
  }
  // Blocks until `n` waits are held (or the time limit passed); true if they are.
  bool held(int n, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_waiting >= n; });
  }
  void open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_waiting = 0;
  bool m_open = false;
};

// Whether a job given to the task workers now starts within `limit`.
// `wait` lets the caller wait its own way (a test that runs the main loop).
template <class Wait>
bool a_task_worker_is_free(Runtime& runtime, Wait wait) {
  auto started = std::make_shared<std::promise<void>>();
  auto future = started->get_future();
  runtime.spawn([started] { started->set_value(); });
  return wait(future);
}

inline bool a_task_worker_is_free(Runtime& runtime) {
  return a_task_worker_is_free(runtime, [](std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  });
}

}  // namespace zelvo::testing
