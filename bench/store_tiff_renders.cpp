// The picture server's TIFF originals, answered as PNG renderings, under load:
// one request against 24 at once for the same 24-megapixel TIFF and for 24
// different ones, as the viewer's held arrow key or the deck sends them.
//
//   store_tiff_renders_bench [--reps N] [--keep DIR]
//
// Each run is a process of its own (the bench starts itself with --child), so
// its peak resident memory is that run's alone and nothing stays cached
// between runs. The 24 requests start 2 ms apart, each on a thread of its own
// as the shell gives them; "newest" is the time the last one waited for its
// answer, "all" the time until every request was answered.
//
// 6000 x 4000 LZW TIFF of 38.8 MB, on a shared 8-core machine under heavy load:
//                          before (a render each, at once)   after (one at a time, newest first, shared)
//                          peak MB  x one  newest ms  x one   peak MB  x one  newest ms  x one
//   1 request                  209   1.00       5575   1.00       209   1.00       5480   1.00
//   24 at once, same file     3740  17.92     258443  46.36       209   1.00       5128   0.94
//   24 at once, 24 files      3767  18.05     334456  59.99       388   1.86       6178   1.13
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <vips/vips8>

#include "store/app_state.h"
#include "store/picture_server.h"
#include "synthetic_library.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zelvo;
using bench::median;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
constexpr int REQUESTS = 24;

std::string scan_name(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "scan-%02d.tif", i);
  return buf;
}

// A scanned photograph's stand-in: smooth colour ramps with film grain, LZW
// compressed as scanners write them.
void draw_scans(const fs::path& library) {
  fs::create_directories(library / ORIGINALS_DIR);
  vips::VImage x = vips::VImage::xyz(WIDTH, HEIGHT)[0];
  vips::VImage y = vips::VImage::xyz(WIDTH, HEIGHT)[1];
  vips::VImage r = x * (255.0 / WIDTH);
  vips::VImage g = y * (255.0 / HEIGHT);
  vips::VImage b = (x + y) * (127.0 / (WIDTH + HEIGHT)) + 64;
  vips::VImage grain = vips::VImage::gaussnoise(WIDTH, HEIGHT, vips::VImage::option()->set("sigma", 6.0)->set("mean", 0.0));
  vips::VImage scan = (r.bandjoin(g).bandjoin(b) + grain).cast(VIPS_FORMAT_UCHAR);
  const fs::path first = library / ORIGINALS_DIR / scan_name(0);
  scan.tiffsave(first.c_str(), vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
  for (int i = 1; i < REQUESTS; ++i)
    fs::copy_file(first, library / ORIGINALS_DIR / scan_name(i), fs::copy_options::overwrite_existing);
}

// One run inside the child: `count` requests, for one file or for as many.
int child(const fs::path& library, int count, bool different) {
  std::vector<double> waited(count, 0);
  std::vector<Clock::time_point> done(count);
  std::vector<int> status(count, 0);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      const auto asked = Clock::now();
      PictureResponse r = serve_media_file(library, "orig/" + scan_name(different ? i : 0));
      done[i] = Clock::now();
      waited[i] = std::chrono::duration<double, std::milli>(done[i] - asked).count();
      status[i] = r.status == 200 && r.content_type == "image/png" ? 200 : r.status == 200 ? 415 : r.status;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& t : threads) t.join();
  for (int s : status)
    if (s != 200) {
      std::fprintf(stderr, "a request was answered %d\n", s);
      return 1;
    }
  Clock::time_point last = start;
  for (auto t : done) last = std::max(last, t);
  std::printf("%.1f %.1f\n", waited.back(), std::chrono::duration<double, std::milli>(last - start).count());
  return 0;
}

struct Run {
  double newest_ms = 0;
  double all_ms = 0;
  double peak_mb = 0;
};

Run run_child(const char* self, const fs::path& library, int count, bool different) {
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string lib = library.string(), n = std::to_string(count);
  const char* argv[] = {self, "--child", lib.c_str(), n.c_str(), different ? "different" : "same", nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "cannot start the child run\n");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t got; (got = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Run run;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lf %lf", &run.newest_ms, &run.all_ms) != 2) {
    std::fprintf(stderr, "the child run failed\n");
    std::exit(1);
  }
  run.peak_mb = usage.ru_maxrss / 1024.0;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--child")
    return child(argv[2], std::atoi(argv[3]), std::string(argv[4]) == "different");

  int reps = 3;
  std::string keep;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--reps" && a + 1 < argc) reps = std::atoi(argv[++a]);
    else if (arg == "--keep" && a + 1 < argc) keep = argv[++a];
  }
  if (VIPS_INIT(argv[0]) != 0) return 1;

  fs::path library = keep.empty() ? fs::temp_directory_path() / ("zelvo-bench-tiff-" + std::to_string(::getpid()))
                                  : fs::path(keep);
  if (!fs::exists(library / ORIGINALS_DIR / scan_name(REQUESTS - 1))) draw_scans(library);
  std::printf("%d x %d TIFF, %.1f MB; %d runs each, medians\n", WIDTH, HEIGHT,
              fs::file_size(library / ORIGINALS_DIR / scan_name(0)) / 1e6, reps);

  struct Case {
    const char* name;
    int count;
    bool different;
  };
  const Case cases[] = {{"1 request", 1, false}, {"24 at once, same file", REQUESTS, false},
                        {"24 at once, 24 files", REQUESTS, true}};
  std::printf("%-24s %10s %8s %12s %8s %10s\n", "", "peak MB", "x one", "newest ms", "x one", "all ms");
  double one_mb = 0, one_ms = 0;
  for (const Case& c : cases) {
    std::vector<double> mb, newest, all;
    for (int r = 0; r < reps; ++r) {
      Run run = run_child(argv[0], library, c.count, c.different);
      mb.push_back(run.peak_mb);
      newest.push_back(run.newest_ms);
      all.push_back(run.all_ms);
    }
    const double m = median(mb), n = median(newest);
    if (c.count == 1) one_mb = m, one_ms = n;
    std::printf("%-24s %10.0f %8.2f %12.0f %8.2f %10.0f\n", c.name, m, m / one_mb, n, n / one_ms, median(all));
  }
  if (keep.empty()) fs::remove_all(library);
  return 0;
}
