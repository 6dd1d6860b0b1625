// Start-up of a large library and the picture server's throughput.
//   store_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "media/encode.h"
#include "media/picture.h"
#include "store/library_db.h"
#include "store/picture_server.h"
#include "store/setup.h"

namespace fs = std::filesystem;
using namespace zelvo;

namespace {

// Temporary folders, removed when the run ends.
struct Roots {
  std::vector<fs::path> made;
  // The destructor runs when the program ends and removes every folder make_root made.
  ~Roots() {
    std::error_code ec;
    for (const auto& p : made) fs::remove_all(p, ec);
  }
};
Roots roots;

// mkdtemp replaces the XXXXXX with unique characters and creates the folder. On failure the bench
// aborts. The path is recorded so Roots removes it.
fs::path make_root(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("zelvo-bench-") + tag + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  roots.made.push_back(pattern);
  return pattern;
}

std::string item_id(int i) {
  char buf[40];
  // Both groups are i. The thumbnail files below are named with these same ids, so they match the
  // library's saves.
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", i, i);
  return buf;
}

// A data folder whose library holds `count` saves, palettes up to date.
fs::path make_library(int count) {
  // Creates a library with setup_app_in, then inserts count saves in one transaction. Every save
  // carries the same three-colour palette, and the insert results are discarded.
  fs::path data = make_root("open") / "data";
  auto state = setup_app_in(data);
  if (!state) std::abort();
  auto db = lock_db(**state);
  auto& conn = db->conn();
  (void)conn.exec("BEGIN");
  auto insert = conn.prepare(
      "INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, created_at) "
      "VALUES (?1, ?2, 'jpg', 'jpg', 4000, 3000, 2500000, ?3, '[\"#112233\",\"#445566\",\"#778899\"]', ?4)");
  for (int i = 0; i < count; ++i) {
    (void)insert->reset();
    std::string id = item_id(i);
    (void)insert->bind(1, id).bind(2, "Picture number " + std::to_string(i)).bind(3, "hash-" + id)
        .bind(4, std::int64_t{1'600'000'000'000} + i).execute();
  }
  (void)conn.exec("COMMIT");
  (void)conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  return data;
}

void BM_OpenLibrary(benchmark::State& st) {
  // Static, so the library is built on the first call only and every repetition opens the same
  // folder.
  static const fs::path data = make_library(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    auto state = setup_app_in(data);
    if (!state) st.SkipWithError(state.error().text.c_str());
    benchmark::DoNotOptimize(state);
  }
}
BENCHMARK(BM_OpenLibrary)->Arg(100'000)->Unit(benchmark::kMillisecond);

struct Served {
  fs::path data;
  std::shared_ptr<AppState> state;
  StateSlot slot;
  std::vector<std::string> uris;
};

// 1,000 thumbnails of a typical size (about 40 KB each).
Served& served() {
  // Function statics are initialised once even when eight benchmark threads call served()
  // together, so the thumbnails are written a single time.
  static Served out;
  static bool made = [] {
    out.data = make_root("serve") / "data";
    out.state = *setup_app_in(out.data);
    out.slot.set(out.state);
    std::mt19937 rng(1);
    std::string bytes(40'000, '\0');
    for (int i = 0; i < 1000; ++i) {
      // Each thumbnail gets fresh random bytes from a fixed seed, 40,000 of them.
      for (auto& c : bytes) c = static_cast<char>(rng());
      std::string name = item_id(i) + ".jpg";
      std::ofstream(current_thumbs_dir(*out.state) / name, std::ios::binary) << bytes;
      out.uris.push_back("jorva://localhost/thumb/" + name);
    }
    return true;
  }();
  (void)made;
  return out;
}

void BM_ServeThumbnails(benchmark::State& st) {
  Served& s = served();
  std::size_t bytes = 0;
  for (auto _ : st) {
    // One iteration requests all 1,000 thumbnails through the scheme handler, sharing the single
    // slot across threads.
    for (const auto& uri : s.uris) {
      PictureResponse r = media_scheme_handler(s.slot, uri);
      if (r.status != 200) st.SkipWithError("not served");
      bytes += r.body.size();
    }
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(s.uris.size()));
  st.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
// Runs on one thread and on eight, measured in wall-clock time.
BENCHMARK(BM_ServeThumbnails)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(8)->UseRealTime();

// Opening an older library whose palettes are due: cost per real 720 px thumbnail.
void BM_OpenWithPaletteRefresh(benchmark::State& st) {
  const int count = static_cast<int>(st.range(0));
  static fs::path data;
  static std::vector<std::uint8_t> px;
  // An empty path marks the first call. The library and its 500 thumbnails are then built once and
  // kept.
  if (data.empty()) {
    data = make_library(count);
    std::mt19937 rng(2);
    for (int i = 0; i < 720 * 540; ++i) {
      // Row y gets v = y * 255 / 540, so row 270 has v 127. Red is v, green random below 64, blue
      // 255 - v, and alpha opaque.
      std::uint8_t v = static_cast<std::uint8_t>((i / 720) * 255 / 540);
      px.insert(px.end(), {v, static_cast<std::uint8_t>(rng() % 64), static_cast<std::uint8_t>(255 - v), 255});
    }
    auto jpeg = media::encode_jpeg(media::Picture::from_rgba(720, 540, px), 86);
    for (int i = 0; i < count; ++i)
      std::ofstream(data / "Library" / "thumbs" / (item_id(i) + ".jpg"), std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  }
  for (auto _ : st) {
    // Resetting user_version to 2 happens outside the timing, so every timed open starts from the
    // same stored version.
    st.PauseTiming();
    {
      auto conn = db::Connection::open(data / "Library" / "fyx.sqlite");
      (void)conn->exec("PRAGMA user_version = 2");
    }
    st.ResumeTiming();
    auto state = setup_app_in(data);
    benchmark::DoNotOptimize(state);
  }
  // Counts thumbnails, so the rate reads per thumbnail.
  st.SetItemsProcessed(st.iterations() * count);
}
BENCHMARK(BM_OpenWithPaletteRefresh)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
