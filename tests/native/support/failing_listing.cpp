/*
 * Replaces readdir for the whole program. Each call takes one from a shared atomic count and hands
 * the call to the next readdir that dlsym finds. The call that finds the count at zero fails with
 * EIO instead.
 */
#include "support/failing_listing.h"

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

// Entries still listed before the one call that fails; negative: none fails.
std::atomic<int> g_entries_before_failure{-1};

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  using Readdir = dirent* (*)(DIR*);
  static const auto real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
  int left = g_entries_before_failure.load();
  // The loop decrements only a count that is not negative. Armed with 2, the first two calls see 2
  // and 1 and pass. The third call sees 0, fails, and leaves -1, which disarms it.
  while (left >= 0 && !g_entries_before_failure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    errno = EIO;
    return nullptr;
  }
  return real(dir);
}

namespace zelvo::testing {

void fail_listing_after(int entries) { g_entries_before_failure = entries; }

bool listing_failure_pending() { return g_entries_before_failure >= 0; }

}  // namespace zelvo::testing
