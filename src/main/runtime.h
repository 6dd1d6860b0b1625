#pragma once
// Where commands run: a fixed pool of worker threads for tasks, an elastic
// blocking pool for heavy work, and jobs handed to the main (GLib) thread.
#include <functional>
#include <future>
#include <type_traits>

namespace zelvo {

class Runtime {
 public:
  using Job = std::function<void()>;

  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void spawn(Job job);           // a task on a worker thread
  void spawn_blocking(Job job);  // heavy work on the blocking pool
  // Runs the job on the thread of the default GLib main context: at once when
  // called there, otherwise when the loop next runs. Order is kept.
  static void post_main(Job job);
  static bool on_main_thread();

  // Runs fn on the main thread and waits for its result. Never call it from
  // the main thread: the main thread never waits for a worker.
  template <class F>
  static auto call_on_main(F fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto done = std::make_shared<std::promise<R>>();
    auto fut = done->get_future();
    post_main([done, fn = std::move(fn)]() mutable {
      if constexpr (std::is_void_v<R>) {
        fn();
        done->set_value();
      } else {
        done->set_value(fn());
      }
    });
    return fut.get();
  }

 private:
  struct Pools;
  Pools* m_pools;
};

}  // namespace zelvo
