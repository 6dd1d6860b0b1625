// list_collections and list_boards as the page calls them after every change,
// over a library of 100,000 saves with 500 collections (100 top-level, 400
// nested; 30,000 memberships; every fifth with a chosen cover) and 200 boards
// (20,000 placed pictures, 20 to 180 per board; 5 % of saves in the trash).
// The time covers the command (lock, statements, rows) and the JSON text of
// its answer.
//   groups_bench [--benchmark_repetitions=5] [--sql "CREATE INDEX ..."] [--cache KIB] [--keep]
// --sql runs extra statements (indexes to try) after the library is built;
// --cache sets the connection's page cache size in KiB before timing;
// --keep leaves the library folder in place (for EXPLAIN in sqlite3).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <random>

#include "commands/groups/boards.h"
#include "commands/groups/group_summaries.h"
#include "commands/groups/register.h"
#include "core/command_table.h"
#include "store/app_state.h"
#include "store/setup.h"
#include "synthetic_library.h"

namespace fs = std::filesystem;
using namespace zelvo;
using bench::must;

namespace {

// The library's fixed sizes. Collections get ids 1 to COLLECTIONS in insert order, and those up to
// TOP_COLLECTIONS get no parent.
constexpr int SAVES = 100'000;
constexpr int TOP_COLLECTIONS = 100;
constexpr int COLLECTIONS = 500;
constexpr int MEMBERSHIPS = 30'000;
constexpr int BOARDS = 200;

// Turns an index into a UUID-shaped id, so memberships and placements can name an item by a random
// index alone. Example: i = 255 gives "000000ff-0000-4000-8000-0000000000ff", which is 36
// characters and fits buf.
std::string item_id(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", i, i);
  return buf;
}

// main sets these from the command line before any benchmark runs. library() reads them only on
// its first call, so a later change has no effect.
std::string g_sql;
bool g_keep = false;
std::int64_t g_cache_kib = 0;

// Everything one benchmark run shares: the temporary folder, the app state, and the slot, services
// and command table wired to that state.
struct Library {
  fs::path root;
  std::shared_ptr<AppState> state;
  StateSlot slot;
  Services services;
  CommandTable table;

  // The state reference is dropped before the folder goes. With --keep the folder stays and its
  // path is printed; otherwise removal errors are ignored through ec.
  ~Library() {
    state.reset();
    std::error_code ec;
    if (g_keep)
      std::fprintf(stderr, "kept %s\n", root.c_str());
    else
      fs::remove_all(root, ec);
  }
};


// Built once, on the first call from any benchmark, because it is a function-local static set by a
// lambda. main deletes it after the last benchmark. mkdtemp failing aborts the run, and every
// must() stops it on the first failed step.
Library& library() {
  static Library* lib = [] {
    auto* l = new Library;
    std::string pattern = (fs::temp_directory_path() / "zelvo-bench-groups-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    l->root = pattern;
    l->state = must(setup_app_in(l->root / "data"), "setup");
    l->slot.set(l->state);
    l->services.state = &l->slot;
    register_groups_commands(l->table);

    auto db = must(lock_db(*l->state), "lock");
    auto& conn = db.conn();
    // A fixed seed, so every run builds the same library row for row.
    std::mt19937 rng(7);
    // All the inserts share one transaction, committed once at the end.
    must(conn.exec("BEGIN"), "begin");
    {
      auto insert = must(conn.prepare("INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, "
                                      "palette, created_at, deleted_at) VALUES (?1, '', 'jpg', 'jpg', ?2, ?3, 1000, "
                                      "?4, ?5, ?6, ?7)"),
                         "prepare items");
      for (int i = 0; i < SAVES; ++i) {
        must(insert.reset(), "reset");
        std::string id = item_id(i);
        std::optional<std::int64_t> deleted;
        // About one save in twenty goes to the trash, with a fixed deletion time.
        if (rng() % 20 == 0) deleted = 1'700'000'000'000;
        insert.bind(1, id).bind(2, std::int64_t(400 + rng() % 3000)).bind(3, std::int64_t(400 + rng() % 3000));
        insert.bind(4, "hash-" + id)
            .bind(5, "[\"#112233\",\"#445566\",\"#778899\",\"#aabbcc\",\"#ddeeff\",\"#102030\",\"#405060\",\"#708090\"]")
            .bind(6, std::int64_t{1'600'000'000'000} + i)
            .bind(7, deleted);
        must(insert.execute(), "insert item");
      }
    }
    {
      auto insert = must(conn.prepare("INSERT INTO collections (name, created_at, parent_id, cover_item) "
                                      "VALUES (?1, ?2, ?3, ?4)"),
                         "prepare collections");
      for (int c = 1; c <= COLLECTIONS; ++c) {
        must(insert.reset(), "reset");
        std::optional<std::int64_t> parent;
        // A nested collection's parent is drawn from the collections already inserted (1 to c-1),
        // so no parent is missing and no cycle can form. Example: c = 101 gets a parent from 1 to
        // 100.
        if (c > TOP_COLLECTIONS) parent = 1 + static_cast<std::int64_t>(rng() % (c - 1));
        std::optional<std::string> cover;
        // Collections 5, 10, 15 and so on get a cover, a random item that may be in the trash.
        if (c % 5 == 0) cover = item_id(static_cast<int>(rng() % SAVES));
        insert.bind(1, "Collection " + std::to_string(c)).bind(2, std::int64_t{c}).bind(3, parent).bind(4, cover);
        must(insert.execute(), "insert collection");
      }
      // Random pairs can repeat. OR IGNORE drops any row that breaks a table constraint instead of
      // failing the build, so fewer than MEMBERSHIPS rows may be stored.
      auto link = must(conn.prepare("INSERT OR IGNORE INTO collection_items (collection_id, item_id, added_at) "
                                    "VALUES (?1, ?2, ?3)"),
                       "prepare memberships");
      for (int m = 0; m < MEMBERSHIPS; ++m) {
        must(link.reset(), "reset");
        link.bind(1, std::int64_t(1 + rng() % COLLECTIONS)).bind(2, item_id(static_cast<int>(rng() % SAVES)));
        // added_at is the draw order, so memberships have distinct, rising times.
        link.bind(3, std::int64_t(m));
        must(link.execute(), "insert membership");
      }
    }
    {
      auto insert = must(conn.prepare("INSERT INTO boards (name, created_at, stickers) VALUES (?1, ?2, ?3)"),
                         "prepare boards");
      auto place = must(conn.prepare("INSERT INTO board_items (board_id, item_id, x, y, w, z, r) "
                                     "VALUES (?1, ?2, ?3, ?4, 300, ?5, 0)"),
                        "prepare placements");
      for (int b = 1; b <= BOARDS; ++b) {
        must(insert.reset(), "reset");
        // The stickers field holds a JSON array with one four-byte UTF-8 character.
        insert.bind(1, "Board " + std::to_string(b)).bind(2, std::int64_t{b}).bind(3, "[\"\xF0\x9F\x8C\xB8\"]");
        must(insert.execute(), "insert board");
        // The picture count depends only on b and stays between 20 and 180. Example: b = 1 gives
        // 20 + 37 = 57, and b = 5 gives 20 + 185 % 161 = 44.
        int pictures = 20 + (b * 37) % 161;
        for (int p = 0; p < pictures; ++p) {
          must(place.reset(), "reset");
          place.bind(1, std::int64_t{b}).bind(2, item_id(static_cast<int>(rng() % SAVES)));
          // Ten pictures to a row, 336 apart across and 400 apart down. z is the order of
          // placement.
          place.bind(3, double(p % 10) * 336).bind(4, double(p / 10) * 400).bind(5, std::int64_t{p});
          must(place.execute(), "insert placement");
        }
      }
    }
    must(conn.exec("COMMIT"), "commit");
    // A library at rest: the log folded into the database file.
    must(conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
    // The extra statements run after every row is in and before any timing, so an index they
    // create covers the whole library.
    if (!g_sql.empty()) must(conn.exec(g_sql.c_str()), "extra statements");
    // In SQLite, a negative cache_size is read as KiB rather than pages. It applies only to this
    // connection.
    if (g_cache_kib > 0)
      must(conn.exec(("PRAGMA cache_size = -" + std::to_string(g_cache_kib)).c_str()), "cache size");
    return l;
  }();
  return *lib;
}

// Times the whole command as the page sees it: handler, lock, statements, and the JSON text. The
// counters report the group count and byte size from the last successful iteration. A failed
// answer stops the benchmark with its error text.
void run_list(benchmark::State& st, const char* cmd) {
  Library& lib = library();
  const CommandSpec* spec = lib.table.find(cmd);
  std::size_t bytes = 0;
  std::size_t groups = 0;
  for (auto _ : st) {
    Call call{cmd, Json::object()};
    CommandContext ctx{call, Args(cmd, call.args, false), lib.state, lib.services};
    Answer a = spec->handler(ctx);
    if (!a.ok()) {
      st.SkipWithError(a.error().text.c_str());
      break;
    }
    std::string text = a->dump();
    bytes = text.size();
    // The answer's top-level element count is reported as the number of groups.
    groups = a->size();
    benchmark::DoNotOptimize(text.data());
  }
  st.counters["groups"] = static_cast<double>(groups);
  st.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_list_collections(benchmark::State& st) { run_list(st, "list_collections"); }
void BM_list_boards(benchmark::State& st) { run_list(st, "list_boards"); }

// The two halves of a listing: the statements under the db lock, and the
// JSON text made after the lock is released.
using Lister = Result<std::vector<GroupSummary>> (*)(db::Connection&);

// Times only the part under the lock. Each iteration takes the lock, runs the listing and releases
// the lock when db leaves scope.
void run_rows(benchmark::State& st, Lister list) {
  Library& lib = library();
  for (auto _ : st) {
    auto db = must(lock_db(*lib.state), "lock");
    auto groups = must(list(db.conn()), "list");
    benchmark::DoNotOptimize(groups.data());
  }
}

// The rows are read once, before timing. The inner block releases the lock before the loop, so the
// loop times serialize_groups and dump alone.
void run_json(benchmark::State& st, Lister list) {
  Library& lib = library();
  std::vector<GroupSummary> groups;
  {
    auto db = must(lock_db(*lib.state), "lock");
    groups = must(list(db.conn()), "list");
  }
  for (auto _ : st) {
    std::string text = serialize_groups(groups).dump();
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_collections_under_lock(benchmark::State& st) { run_rows(st, list_collection_summaries); }
void BM_collections_json(benchmark::State& st) { run_json(st, list_collection_summaries); }
void BM_boards_under_lock(benchmark::State& st) { run_rows(st, list_board_summaries); }
void BM_boards_json(benchmark::State& st) { run_json(st, list_board_summaries); }

// UseRealTime reports wall-clock time rather than CPU time, so waits on the lock and on file reads
// count too.
BENCHMARK(BM_list_collections)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_collections_under_lock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_collections_json)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_list_boards)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_boards_under_lock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_boards_json)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Takes this program's own flags, with their values, out of argv and passes the rest (argv[0]
// included) to benchmark::Initialize. A --sql or --cache with no value after it is passed on as it
// stands.
int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sql") == 0 && i + 1 < argc) {
      g_sql = argv[++i];
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      g_keep = true;
    } else if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
      g_cache_kib = std::atoll(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs ~Library, which removes the folder unless --keep was given. If no benchmark ran, this
  // call builds the library first.
  delete &library();
  return 0;
}
