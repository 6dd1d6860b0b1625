// Start-up to painted page, seen from outside: starts a program on an X display
// with no window manager (its window sits at 0,0), grabs a grid of pixels of
// the window area every few milliseconds, and reports when the window showed,
// when the screen was first 90 % like the state it settles in (the page
// painted) and when it was first 98.5 % like it (pictures and fonts in place).
// Usage: bench_first_paint_probe <width> <height> <settle-ms> <program> [args...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int GRID_X = 64, GRID_Y = 40;
constexpr double PAINTED = 0.90;   // share of grid points equal to the settled frame: the page is up
constexpr double SETTLED = 0.985;  // and everything (pictures, late fonts) is in place

struct Frame {
  double ms;
  std::vector<unsigned long> px;
};

// One-pixel-tall rows keep each grab to a few kilobytes, so the clock
// resolution stays a few milliseconds even on a busy machine.
std::vector<unsigned long> grab(Display* d, Window root, int w, int h) {
  std::vector<unsigned long> px;
  px.reserve(GRID_X * GRID_Y);
  for (int gy = 0; gy < GRID_Y; ++gy) {
    XImage* img = XGetImage(d, root, 0, (gy * 2 + 1) * h / (GRID_Y * 2), unsigned(w), 1, AllPlanes, ZPixmap);
    if (!img) return {};
    for (int gx = 0; gx < GRID_X; ++gx) px.push_back(XGetPixel(img, (gx * 2 + 1) * w / (GRID_X * 2), 0));
    XDestroyImage(img);
  }
  return px;
}

double share_equal(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
  return double(same) / double(a.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <width> <height> <settle-ms> <program> [args...]\n", argv[0]);
    return 2;
  }
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  double settle = std::atof(argv[3]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d);
  auto blank = grab(d, root, w, h);

  auto t0 = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  std::vector<Frame> frames;
  frames.reserve(8192);
  for (;;) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    frames.push_back({ms, grab(d, root, w, h)});
    if (ms > settle) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(-child, SIGTERM);
  waitpid(child, nullptr, 0);

  const auto& settled = frames.back().px;
  double shown = -1, painted = -1, complete = -1;
  for (const Frame& f : frames) {
    if (shown < 0 && share_equal(f.px, blank) < 0.5) shown = f.ms;
    double same = share_equal(f.px, settled);
    if (painted < 0 && same >= PAINTED) painted = f.ms;
    if (complete < 0 && same >= SETTLED) complete = f.ms;
  }
  if (share_equal(settled, blank) > 0.9) {
    std::fprintf(stderr, "the window never appeared\n");
    return 1;
  }
  // ms since start: window shown, page painted, page complete; frames grabbed
  std::printf("%.1f %.1f %.1f %zu\n", shown, painted, complete, frames.size());
  XCloseDisplay(d);
  return 0;
}
