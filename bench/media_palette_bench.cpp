// Palette of a 720 × 480 thumbnail (the size an import hands it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "media/palette.h"

namespace {

// Builds the same 720 × 480 opaque RGBA picture on every run. Smooth sine and gradient bands are
// the base, and a linear congruential generator with a fixed seed adds noise: seed >> 27 gives 0
// to 31, so the noise runs from -16 to 15. Each channel is clamped to 0..255.
zelvo::media::Picture photo_like_thumbnail() {
  const std::uint32_t w = 720, h = 480;
  zelvo::media::Bytes px(std::size_t(w) * h * 4);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      int noise = int(seed >> 27) - 16;
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
      double sky = double(y) / h;
      p[0] = std::uint8_t(std::clamp(int(60 + 150 * sky + 40 * std::sin(x / 90.0)) + noise, 0, 255));
      p[1] = std::uint8_t(std::clamp(int(120 + 60 * std::cos(y / 70.0)) + noise, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(200 - 150 * sky) + noise, 0, 255));
      p[3] = 255;
    }
  return zelvo::media::Picture::from_rgba(w, h, px);
}

// The picture is built once, before timing, so only image_palette is timed. The colours counter
// reports the size of the palette from the last iteration.
void BM_ImagePalette720x480(benchmark::State& state) {
  auto picture = photo_like_thumbnail();
  std::size_t colours = 0;
  for (auto _ : state) {
    auto palette = zelvo::media::image_palette(picture);
    colours = palette.size();
    benchmark::DoNotOptimize(palette);
  }
  state.counters["colours"] = double(colours);
}
BENCHMARK(BM_ImagePalette720x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
