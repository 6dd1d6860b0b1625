// list_items against a plain `sqlite3 -json` dump of the same rows, side by
// side, over synthetic libraries (5 tags of 500 per save, 30 % of the saves in
// one of 1,000 collections, 8-colour palettes, words in titles and notes).
//
//   saves_list_items_bench [--reps N] [--sizes 10000,100000] [--index] [--only all|search|colour]
//                          [--warmup N] [--phases]
//
// --index adds the membership index before timing (the "after" figures).
// Our side: the command as the page calls it (query, rows, tags, membership,
// colour filter) plus the JSON text of its answer as the bridge sends it. The dump: sqlite3's CLI
// printing JSON of the same statement to /dev/null.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "commands/saves/item_record.h"
#include "commands/saves/items.h"
#include "commands/saves/listing.h"
#include "commands/saves/register.h"
#include "core/command_table.h"
#include "core/json_text.h"
#include "core/runtime.h"
#include "store/app_state.h"
#include "store/library_db.h"
#include "store/setup.h"
#include "synthetic_library.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zelvo;
using bench::median;
using bench::must;
using Clock = std::chrono::steady_clock;

namespace {

const char* WORDS[] = {"sunset", "beach", "forest", "city", "night", "river", "mountain", "portrait", "street",
                       "garden", "winter", "summer", "ocean", "bridge", "market", "desert", "snow", "light",
                       "shadow", "window", "coffee", "train", "flower", "cloud", "stone", "harbor", "field",
                       "tower", "lake", "road"};
constexpr int WORD_COUNT = sizeof WORDS / sizeof *WORDS;

std::shared_ptr<AppState> make_library(const fs::path& data, int count) {
  auto state = bench::new_library(data);
  auto db = lock_db(*state);
  auto& conn = db->conn();
  std::mt19937 rng(42);
  auto word = [&] { return std::string(WORDS[rng() % WORD_COUNT]); };
  must(conn.exec("BEGIN"), "begin");
  for (int t = 0; t < 500; ++t)
    must(conn.exec(("INSERT INTO tags (name, used_at) VALUES ('tag" + std::to_string(t) + "', 1)").c_str()), "tag");
  for (int c = 0; c < 1000; ++c)
    must(conn.exec(("INSERT INTO collections (name, created_at) VALUES ('c" + std::to_string(c) + "', 1)").c_str()),
         "collection");
  auto insert = conn.prepare(
      "INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, note, source_url, "
      "favorite, created_at) VALUES (?1, ?2, ?3, 'jpg', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)").value();
  auto link_tag = conn.prepare("INSERT OR IGNORE INTO item_tags (item_id, tag_id) VALUES (?1, ?2)").value();
  auto link_col =
      conn.prepare("INSERT INTO collection_items (collection_id, item_id, added_at) VALUES (?1, ?2, 1)").value();
  for (int i = 0; i < count; ++i) {
    std::string id = bench::item_id(i);
    const std::string palette = bench::random_palette(rng);
    (void)insert.reset();
    insert.bind(1, id)
        .bind(2, word() + " " + word() + " " + std::to_string(i))
        .bind(3, i % 4 ? "jpg" : "png")
        .bind(4, std::int64_t(1000 + rng() % 4000))
        .bind(5, std::int64_t(1000 + rng() % 3000))
        .bind(6, std::int64_t(100000 + rng() % 5000000))
        .bind(7, "hash-" + id)
        .bind(8, palette)
        .bind(9, i % 3 ? word() + " " + word() : std::string())
        .bind(10, "https://example.test/" + word() + "/" + std::to_string(i))
        .bind(11, std::int64_t(i % 10 == 0))
        .bind(12, std::int64_t{1'600'000'000'000} + std::int64_t{i} * 1000);
    must(insert.execute().ok() ? ok_status() : Status(err("insert")), "item");
    for (int k = 0; k < 5; ++k) {
      (void)link_tag.reset();
      link_tag.bind(1, id).bind(2, std::int64_t(1 + rng() % 500));
      (void)link_tag.execute();
    }
    if (rng() % 10 < 3) {
      (void)link_col.reset();
      link_col.bind(1, std::int64_t(1 + rng() % 1000)).bind(2, id);
      (void)link_col.execute();
    }
  }
  must(conn.exec("COMMIT"), "commit");
  must(conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  return state;
}

std::string sql_literal(const std::variant<std::int64_t, std::string>& v) {
  if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
  std::string out = "'";
  for (char c : std::get<std::string>(v)) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The listing statement with its values written in, for the CLI.
std::string inline_statement(const ListQuery& q) {
  ListStatement st = build_list_statement(q);
  // The CLI has no nfc() (our connections' own function): it compares the
  // stored text as it is, which for these rows is the same.
  for (std::size_t at; (at = st.sql.find("nfc(")) != std::string::npos;) {
    st.sql.erase(st.sql.find(')', at), 1);
    st.sql.erase(at, 4);
  }
  std::string out;
  std::size_t next = 0;
  for (char c : st.sql) {
    if (c == '?') out += sql_literal(st.values[next++]);
    else out += c;
  }
  return out;
}

double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
  double wall = 0;
  double cpu = 0;
};

Timing time_sqlite3_dump(const fs::path& db, const std::string& sql) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string path = db.string();
  const char* argv[] = {"sqlite3", "-readonly", "-json", path.c_str(), sql.c_str(), nullptr};
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "cannot start sqlite3\n");
    std::exit(1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  Timing t;
  t.wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  t.cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
          usage.ru_stime.tv_usec / 1e3;
  return t;
}

struct Bench {
  std::string name;
  Json query;
};

}  // namespace

int main(int argc, char** argv) {
  int reps = 7;
  std::vector<int> sizes = {10'000, 100'000};
  bool with_index = false;
  bool phases = false;
  std::string only;  // --only all|search|colour
  int warmup = -1;    // settling calls; default: two per runtime worker
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--reps" && a + 1 < argc) reps = std::atoi(argv[++a]);
    else if (arg == "--index") with_index = true;
    else if (arg == "--phases") phases = true;
    else if (arg == "--only" && a + 1 < argc) only = argv[++a];
    else if (arg == "--warmup" && a + 1 < argc) warmup = std::atoi(argv[++a]);
    else if (arg == "--sizes" && a + 1 < argc) {
      sizes.clear();
      std::stringstream s(argv[++a]);
      for (std::string part; std::getline(s, part, ',');) sizes.push_back(std::stoi(part));
    }
  }
  const std::vector<Bench> benches = {
      {"all", {{"view", "all"}}},
      {"search 'sun city'", {{"view", "all"}, {"search", "sun city"}}},
      {"colour #c04020", {{"view", "all"}, {"color", "#c04020"}}},
  };

  Runtime runtime;
  CommandTable table;
  register_saves_commands(table);

  std::printf("%-9s %-20s %8s %13s %14s %7s   %-29s %7s %8s\n", "saves", "query", "rows", "list_items",
              "sqlite3 -json", "ratio", "cpu: list_items sqlite3", "ratio", "JSON MB");
  for (int size : sizes) {
    fs::path root = fs::temp_directory_path() / ("zelvo-saves-bench-" + std::to_string(size) + "-" +
                                                 std::to_string(::getpid()));
    auto state = make_library(root / "data", size);
    fs::path db_path = library_db_path(current_library_dir(*state));
    if (!with_index) {
      // Measure the schema's own indexes: drop the ones the store adds on open.
      auto db = lock_db(*state);
      for (const char* const* name = EXTRA_INDEX_NAMES; *name; ++name)
        must(db->conn().exec(("DROP INDEX IF EXISTS " + std::string(*name)).c_str()), "drop index");
    }
    StateSlot slot;
    slot.set(state);
    Services services;
    services.state = &slot;
    services.runtime = &runtime;

    // Settle before timing: the freshly written file is flushed, and every
    // runtime worker has served one big list (each thread's malloc arena is
    // otherwise filled page by page on its first large answer).
    ::sync();
    const int settle = warmup >= 0 ? warmup : 2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    for (int k = 0; k < settle; ++k) {
      std::promise<Answer> done;
      auto fut = done.get_future();
      Call call{"list_items", {{"query", benches[0].query}}};
      call.takes_written = true;
      invoke_handler(table, services, std::move(call),
                     [&done](Answer a) { done.set_value(std::move(a)); });
      (void)fut.get();
    }
    for (const auto& b : benches) {
      if (!only.empty() && !b.name.starts_with(only)) continue;
      std::vector<double> ours, dump, ours_cpu, dump_cpu;
      std::size_t rows = 0, bytes = 0;
      // One untimed pass first: heap growth and the OS file cache settle.
      for (int r = -1; r < reps; ++r) {
        auto start = Clock::now();
        double cpu_start = process_cpu_ms();
        std::promise<Answer> done;
        auto fut = done.get_future();
        Call call{"list_items", {{"query", b.query}}};
        call.takes_written = true;  // as the bridge calls it
        invoke_handler(table, services, std::move(call),
                       [&done](Answer a) { done.set_value(std::move(a)); });
        Answer a = fut.get();
        if (!a.ok()) {
          std::fprintf(stderr, "list_items: %s\n", a.error().text.c_str());
          return 1;
        }
        // The answer's text as the bridge writes it.
        std::string text = is_written_json(*a) ? std::string(written_json_text(*a)) : a->dump();
        if (r < 0) continue;
        ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ours_cpu.push_back(process_cpu_ms() - cpu_start);
        if (r == reps - 1) rows = Json::parse(text).size();
        bytes = text.size();
      }
      if (phases) {
        // Where list_items spends its time: the statement's rows read into
        // items (and the colour filter), then those items written as JSON text.
        ListQuery pq = read_list_query(Args("list_items", Json{{"query", b.query}}, false), "query").value();
        auto t0 = Clock::now();
        auto items = query_items(*state, pq).value();
        auto t1 = Clock::now();
        JsonText text{'['};
        for (const auto& item : items) {
          if (text.size() > 1) text.push_back(',');
          write_item_json(text, item);
        }
        text.push_back(']');
        auto t2 = Clock::now();
        JsonText streamed = write_listing(*state, pq).value();
        auto t3 = Clock::now();
        auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        std::printf("          phases: rows %.1f ms, JSON text %.1f ms; written row by row %.1f ms\n", ms(t0, t1),
                    ms(t1, t2), ms(t2, t3));
      }
      ListQuery q = *read_list_query(Args("list_items", Json{{"query", b.query}}, false), "query");
      q.color.reset();  // the dump has no colour filter: it prints every row the statement gives
      std::string sql = inline_statement(q);
      (void)time_sqlite3_dump(db_path, sql);
      for (int r = 0; r < reps; ++r) {
        Timing t = time_sqlite3_dump(db_path, sql);
        dump.push_back(t.wall);
        dump_cpu.push_back(t.cpu);
      }
      double o = median(ours), d = median(dump), oc = median(ours_cpu), dc = median(dump_cpu);
      std::printf("%-9d %-20s %8zu %10.1f ms %11.1f ms %6.2fx   cpu %8.1f ms %8.1f ms %6.2fx %8.1f\n", size,
                  b.name.c_str(), rows, o, d, o / d, oc, dc, oc / dc, bytes / 1e6);
      std::fflush(stdout);
    }
    slot.set(nullptr);
    state.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  return 0;
}
