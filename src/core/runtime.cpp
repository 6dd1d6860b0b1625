#include "core/runtime.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace zelvo {
namespace {

constexpr int BLOCKING_POOL_MAX = 64;

// Runs one job; `running`, when given, is the count of jobs not yet ended,
// which drops once the job and all it held are gone.
void run_job(gpointer data, gpointer running) {
  {
    std::unique_ptr<Runtime::Job> job(static_cast<Runtime::Job*>(data));
    try {
      (*job)();
    } catch (const std::exception& e) {
      // Jobs answer their own errors; reaching here means a bug, never a silent death.
      std::fprintf(stderr, "zelvo: a background job failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "zelvo: a background job failed\n");
    }
  }
  // The last job to end wakes a main thread waiting in finish().
  if (running && static_cast<std::atomic<long>*>(running)->fetch_sub(1) == 1) g_main_context_wakeup(nullptr);
}

GThreadPool* make_pool(int max_threads, gboolean exclusive, std::atomic<long>& running) {
  GError* error = nullptr;
  GThreadPool* pool = g_thread_pool_new(run_job, &running, max_threads, exclusive, &error);
  if (!pool) {
    std::fprintf(stderr, "zelvo: cannot start thread pool: %s\n", error ? error->message : "");
    g_clear_error(&error);
    std::abort();
  }
  return pool;
}


}  // namespace

struct Runtime::Pools {
  std::atomic<long> running{0};  // jobs spawned and not yet ended
  int worker_count = 0;
  GThreadPool* workers = nullptr;
  GThreadPool* blocking = nullptr;
  GThreadPool* own = nullptr;  // no limit: every job gets a thread at once
  bool finished = false;

  void push(GThreadPool* pool, Job job) {
    // After finish() the threads are gone: the job is let go unrun.
    if (finished) return;
    running.fetch_add(1);
    g_thread_pool_push(pool, new Job(std::move(job)), nullptr);
  }
  void free_pools() {
    if (finished) return;
    finished = true;
    for (GThreadPool* pool : {workers, blocking, own}) g_thread_pool_free(pool, FALSE, TRUE);
  }
};

Runtime::Runtime() : m_pools(new Pools) {
  m_pools->worker_count = int(std::max(2u, std::thread::hardware_concurrency()));
  m_pools->workers = make_pool(m_pools->worker_count, TRUE, m_pools->running);
  m_pools->blocking = make_pool(BLOCKING_POOL_MAX, FALSE, m_pools->running);
  m_pools->own = make_pool(-1, FALSE, m_pools->running);
}

Runtime::~Runtime() {
  m_pools->free_pools();
  delete m_pools;
}

void Runtime::spawn(Job job) { m_pools->push(m_pools->workers, std::move(job)); }

int Runtime::worker_count() const { return m_pools->worker_count; }

void Runtime::spawn_blocking(Job job) { m_pools->push(m_pools->blocking, std::move(job)); }

void Runtime::spawn_thread(Job job) { m_pools->push(m_pools->own, std::move(job)); }

void Runtime::finish() {
  while (m_pools->running.load() > 0) g_main_context_iteration(nullptr, TRUE);
  m_pools->free_pools();
}

void Runtime::post_main(Job job) {
  auto* boxed = new Job(std::move(job));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_job(data, nullptr);
        return G_SOURCE_REMOVE;
      },
      boxed, nullptr);
}

bool Runtime::on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != 0; }

}  // namespace zelvo
