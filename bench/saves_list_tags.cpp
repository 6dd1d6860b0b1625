// list_tags over synthetic libraries: the command as the page calls it (lock,
// both statements, the answer's JSON text as the bridge sends it), then its
// parts one by one: the tag list statement, the covers of every tag, the text.
//
//   saves_list_tags_bench [--saves 7] [--tags 5000] [--per-save 0] [--reps 7] [--phases] [--keep]
//
// --per-save 0 gives the settings window bench's fixture: each tag on one save
// (tag id modulo the saves). --per-save K puts every save on K random tags.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "commands/saves/register.h"
#include "commands/saves/tags.h"
#include "core/command_table.h"
#include "core/json_text.h"
#include "core/runtime.h"
#include "media/palette_text.h"
#include "store/app_state.h"
#include "store/library_db.h"
#include "store/setup.h"
#include "store/store_helpers.h"
#include "synthetic_library.h"

namespace fs = std::filesystem;
using namespace zelvo;
using bench::median;
using bench::must;
using Clock = std::chrono::steady_clock;

namespace {

// The first group is i times 2654435761 in unsigned arithmetic, which wraps modulo 2^32, so
// consecutive saves do not share a leading prefix; the last group is i itself, which keeps every
// id distinct.
std::string item_id(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", i * 2654435761u, i);
  return buf;
}

// Builds the whole fixture in one transaction: the saves with palettes from a generator seeded 42,
// so every run gets the same palettes and random links; tags named from ten words; then the links
// chosen by per_save. With per_save 0 the modulo needs saves above zero, and the random branch
// needs tags above zero.
std::shared_ptr<AppState> make_library(const fs::path& data, int saves, int tags, int per_save) {
  auto state = bench::new_library(data);
  auto db = lock_db(*state);
  auto& conn = db->conn();
  std::mt19937 rng(42);
  must(conn.exec("BEGIN"), "begin");
  auto insert = conn.prepare(
                        "INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, "
                        "created_at) VALUES (?1, '', 'jpg', 'jpg', 1000, 800, 100000, ?1, ?2, ?3)")
                    .value();
  std::vector<std::string> ids;
  for (int i = 0; i < saves; ++i) {
    const std::string palette = bench::random_palette(rng);
    ids.push_back(item_id(i));
    (void)insert.reset();
    // created_at rises by 1000 per save from 1,600,000,000,000, so save 3 gets 1,600,000,003,000.
    insert.bind(1, ids.back()).bind(2, palette).bind(3, std::int64_t{1'600'000'000'000} + std::int64_t{i} * 1000);
    // execute() answers a result rather than a Status, so it is mapped to one for must.
    must(insert.execute().ok() ? ok_status() : Status(err("insert")), "item");
  }
  const char* words[] = {"print", "ui", "type", "poster", "color", "brand", "motion", "photo", "retro", "grid"};
  auto add_tag = conn.prepare("INSERT INTO tags (name) VALUES (?1)").value();
  for (int t = 0; t < tags; ++t) {
    (void)add_tag.reset();
    // Tag t is named after word t % 10, so tag 12 becomes "type-12".
    add_tag.bind(1, std::string(words[t % 10]) + "-" + std::to_string(t));
    must(add_tag.execute().ok() ? ok_status() : Status(err("tag")), "tag");
  }
  // With OR IGNORE, a pair the table refuses, such as a repeat from the random picks, is skipped
  // rather than stopping the bench.
  auto link = conn.prepare("INSERT OR IGNORE INTO item_tags (item_id, tag_id) VALUES (?1, ?2)").value();
  auto put = [&](const std::string& id, std::int64_t tag) {
    (void)link.reset();
    link.bind(1, id).bind(2, tag);
    must(link.execute().ok() ? ok_status() : Status(err("link")), "link");
  };
  if (per_save == 0) {
    // This relies on the new tags carrying ids 1 to tags. With 7 saves, tag 7 goes to save 0 and
    // tag 1 to save 1.
    for (int t = 1; t <= tags; ++t) put(ids[t % saves], t);
  } else {
    for (const auto& id : ids)
      for (int k = 0; k < per_save; ++k) put(id, 1 + static_cast<std::int64_t>(rng() % tags));
  }
  // Trashes each save whose rowid is a multiple of 50. With the default 7 saves none is trashed;
  // with 100 saves two are.
  must(conn.exec("UPDATE items SET deleted_at = 1 WHERE rowid % 50 = 0"), "trash");
  must(conn.exec("COMMIT"), "commit");
  // Truncating the log moves the fixture's writes into the database file, so the timed calls do
  // not start with a large log behind them.
  must(conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  return state;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
  int saves = 7, tags = 5000, per_save = 0, reps = 7;
  bool phases = false, keep = false;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    // Reads the value after a flag and steps past it. A flag given last reads as 0.
    auto next = [&] { return a + 1 < argc ? std::atoi(argv[++a]) : 0; };
    if (arg == "--saves") saves = next();
    else if (arg == "--tags") tags = next();
    else if (arg == "--per-save") per_save = next();
    else if (arg == "--reps") reps = next();
    else if (arg == "--phases") phases = true;
    else if (arg == "--keep") keep = true;
  }
  // The process id in the folder name keeps runs started at the same time apart.
  fs::path root = fs::temp_directory_path() / ("zelvo-tags-bench-" + std::to_string(::getpid()));
  auto built = Clock::now();
  auto state = make_library(root / "data", saves, tags, per_save);
  std::printf("%d saves, %d tags, %s; fixture %.0f ms\n", saves, tags,
              per_save ? (std::to_string(per_save) + " random tags a save").c_str() : "each tag on one save",
              ms_since(built));

  Runtime runtime;
  CommandTable table;
  register_saves_commands(table);
  StateSlot slot;
  slot.set(state);
  Services services;
  services.state = &slot;
  services.runtime = &runtime;

  std::vector<double> whole;
  std::size_t bytes = 0;
  // Pass -1 warms up and is not recorded, so reps 7 makes eight calls and keeps seven timings.
  for (int r = -1; r < reps; ++r) {
    auto start = Clock::now();
    std::promise<Answer> done;
    auto fut = done.get_future();
    Call call{"list_tags", Json::object()};
    call.takes_written = true;  // as the bridge calls it
    // The answer arrives through the callback. The promise lets this loop wait for it, whichever
    // thread calls back.
    invoke_handler(table, services, std::move(call), [&done](Answer a) { done.set_value(std::move(a)); });
    Answer a = fut.get();
    if (!a.ok()) {
      std::fprintf(stderr, "list_tags: %s\n", a.error().text.c_str());
      return 1;
    }
    // The text is built before the clock is read, so its cost counts in the timing.
    std::string text = is_written_json(*a) ? std::string(written_json_text(*a)) : a->dump();
    if (r >= 0) whole.push_back(ms_since(start));
    bytes = text.size();
  }
  std::printf("list_tags, answer text included: median %.1f ms (min %.1f), %zu bytes\n", median(whole),
              *std::min_element(whole.begin(), whole.end()), bytes);

  // Runs the command's parts directly under the library lock, bypassing the command table, so each
  // part gets its own timing.
  if (phases) {
    std::vector<double> list, covers, palettes;
    for (int r = 0; r < reps; ++r) {
      auto db = lock_db(*state);
      auto& conn = db->conn();
      auto t0 = Clock::now();
      std::vector<std::int64_t> ids;
      {
        auto st = conn.prepare(LIST_TAGS_SQL).value();
        while (st.step().value()) ids.push_back(st.get_int(0));
      }
      list.push_back(ms_since(t0));
      auto t1 = Clock::now();
      std::vector<std::pair<std::string, std::string>> rows;
      // A single covers statement is prepared once, then reset and rebound for each tag id from
      // the list.
      auto st = conn.prepare(TAG_COVERS_SQL).value();
      for (auto id : ids) {
        (void)st.reset();
        st.bind(1, id);
        auto found = map_cover_row(st).value();
        for (auto& row : found) rows.push_back(std::move(row));
      }
      covers.push_back(ms_since(t1));
      auto t2 = Clock::now();
      std::size_t n = 0;
      // The second of each cover row is its palette text. Summing the colour counts gives the
      // parsing a result to use.
      for (auto& row : rows) n += media::parse_palette(row.second).size();
      palettes.push_back(ms_since(t2));
      // Using n keeps the parsing's result in play and reports covers that gave no colours.
      if (n == 0 && !rows.empty()) std::printf("(no palette colours)\n");
    }
    std::printf("  tag list statement %.1f ms; covers of every tag %.1f ms; palettes parsed %.1f ms\n", median(list),
                median(covers), median(palettes));
  }
  // Drops this function's holds on the state before its folder is removed.
  state.reset();
  slot.set(nullptr);
  if (keep) {
    std::printf("kept: %s\n", root.c_str());
    return 0;
  }
  std::error_code ec;
  // The error_code overload reports a failed removal there instead of throwing.
  fs::remove_all(root, ec);
  return 0;
}
