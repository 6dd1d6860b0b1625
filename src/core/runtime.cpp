#include "core/runtime.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

namespace zelvo {
namespace {

constexpr int BLOCKING_POOL_MAX = 64;

void run_job(gpointer data, gpointer) {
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

GThreadPool* make_pool(int max_threads, gboolean exclusive) {
  GError* error = nullptr;
  GThreadPool* pool = g_thread_pool_new(run_job, nullptr, max_threads, exclusive, &error);
  if (!pool) {
    std::fprintf(stderr, "zelvo: cannot start thread pool: %s\n", error ? error->message : "");
    g_clear_error(&error);
    std::abort();
  }
  return pool;
}


}  // namespace

struct Runtime::Pools {
  GThreadPool* workers;
  GThreadPool* blocking;
};

Runtime::Runtime() {
  int workers = std::max(2u, std::thread::hardware_concurrency());
  m_pools = new Pools{make_pool(workers, TRUE), make_pool(BLOCKING_POOL_MAX, FALSE)};
}

Runtime::~Runtime() {
  g_thread_pool_free(m_pools->workers, FALSE, TRUE);
  g_thread_pool_free(m_pools->blocking, FALSE, TRUE);
  delete m_pools;
}

void Runtime::spawn(Job job) { g_thread_pool_push(m_pools->workers, new Job(std::move(job)), nullptr); }

int Runtime::worker_count() const { return g_thread_pool_get_max_threads(m_pools->workers); }

void Runtime::spawn_blocking(Job job) {
  g_thread_pool_push(m_pools->blocking, new Job(std::move(job)), nullptr);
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
