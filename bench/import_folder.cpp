// import_folder DATA_DIR PATH...: one batch import of the paths into the library
// of DATA_DIR (made when missing), as import_paths runs it. Prints what came of
// it and the time the batch took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/imports/import_batch.h"
#include "core/runtime.h"
#include "store/setup.h"

namespace {

class CountingEvents : public zelvo::EventSink {
 public:
  void emit(const std::string&, const zelvo::Json&) override { ++count; }
  int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: import_folder DATA_DIR PATH...\n");
    return 2;
  }
  auto state = zelvo::setup_app_in(argv[1]);
  if (!state.ok()) {
    std::fprintf(stderr, "setup failed: %s\n", state.error().text.c_str());
    return 1;
  }
  std::vector<std::string> paths(argv + 2, argv + argc);
  CountingEvents events;
  zelvo::Runtime runtime;  // as import_paths runs it: files read and hashed ahead on the pool
  const char* ahead = std::getenv("ZELVO_READ_AHEAD");
  zelvo::Runtime* pool = ahead && std::string(ahead) == "0" ? nullptr : &runtime;
  const auto start = std::chrono::steady_clock::now();
  const auto result = zelvo::import_files(**state, &events, paths, std::nullopt, pool);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("added %zu, duplicates %zu, failed %zu, events %d, batch %.0f ms\n", result.added.size(),
              result.duplicates.size(), result.failed.size(), events.count, ms);
  for (const auto& f : result.failed) std::printf("failed: %s\n", f.c_str());
  return 0;
}
