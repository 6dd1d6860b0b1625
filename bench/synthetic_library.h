#pragma once
// What the native benches share to build their synthetic libraries: a step
// that must succeed (else the bench stops with its error), a fresh library's
// state, a random 8-colour palette as the library stores it, and the median
// of a bench's timings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/app_state.h"
#include "store/setup.h"

namespace zelvo::bench {

inline void must(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.error().text.c_str());
    std::exit(1);
  }
}

template <class T>
T must(Result<T> r, const char* what) {
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().text.c_str());
    std::exit(1);
  }
  return std::move(r).value();
}

// The id of the i-th synthetic save, shaped like a real one.
inline std::string item_id(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", i, i);
  return buf;
}

// A library set up in `data` as the app sets up its first one.
inline std::shared_ptr<AppState> new_library(const std::filesystem::path& data) {
  return must(setup_app_in(data), "setup");
}

// A palette's stored text: a JSON array of 8 random "#rrggbb" colours.
inline std::string random_palette(std::mt19937& rng) {
  std::string palette = "[";
  for (int k = 0; k < 8; ++k) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "%s\"#%06x\"", k ? "," : "", static_cast<unsigned>(rng() & 0xFFFFFF));
    palette += hex;
  }
  return palette + "]";
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace zelvo::bench
