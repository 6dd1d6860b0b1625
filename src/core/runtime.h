#pragma once
// Where commands run: a fixed pool of worker threads for tasks, an elastic
// blocking pool for heavy work, threads of their own for work that must never
// wait for a pool, and jobs handed to the main (GLib) thread.
#include <functional>
#include <exception>
#include <future>
#include <memory>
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
  void spawn_thread(Job job);    // work on a thread of its own (or an idle one)
  int worker_count() const;      // the task workers: so few that none may wait long
  // Runs the job on the thread of the default GLib main context: at once when
  // called there, otherwise when the loop next runs. Order is kept.
  static void post_main(Job job);
  static bool on_main_thread();

  // Waits, on the main thread, until every job spawned has ended, running the
  // main loop meanwhile for the jobs that wait for it; then lets the threads
  // go. The process may then end: nothing of ours runs under its exit.
  void finish();

  // Runs fn on the main thread and waits for its result. Never call it from
  // the main thread: the main thread never waits for a worker.
  template <class F>
  static auto call_on_main(F fn) -> std::invoke_result_t<F> {
    return run_and_wait([](Job job) { post_main(std::move(job)); }, std::move(fn));
  }

  // Runs fn on the blocking pool and waits for its result on this worker, so
  // heavy work never holds a task's thread busy. What fn throws is thrown here.
  template <class F>
  auto call_blocking(F fn) -> std::invoke_result_t<F> {
    return run_and_wait([this](Job job) { spawn_blocking(std::move(job)); }, std::move(fn));
  }

 private:
  // Hands fn to `post` as a job and waits for its result or its exception.
  template <class Post, class F>
  static auto run_and_wait(Post post, F fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto done = std::make_shared<std::promise<R>>();
    auto fut = done->get_future();
    post([done, fn = std::move(fn)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          fn();
          done->set_value();
        } else {
          done->set_value(fn());
        }
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    });
    return fut.get();
  }

  struct Pools;
  Pools* m_pools;
};

}  // namespace zelvo
