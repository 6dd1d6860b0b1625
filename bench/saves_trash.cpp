// trash_items, restore_items, delete_forever, set_favorite and add_tag of every
// save of a library, against the sqlite3 CLI making the same change as one
// statement (or two) on a copy of the same database file.
//
//   saves_trash_bench [--reps N] [--saves 10000]
//
// The library: the given number of saves, 3 tags of 200 each, a third of them
// in one of 100 collections, every fifth placed on one of 20 boards. Each
// timed run starts from its own copy of that library; the commands go through
// the command table as the page calls them. The saves have no files, so
// delete_forever's time is its database work.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "core/runtime.h"
#include "store/app_state.h"
#include "store/library_db.h"
#include "synthetic_library.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zelvo;
using bench::median;
using bench::must;
using Clock = std::chrono::steady_clock;

namespace {

// Builds the library in `data` and answers the ids of its saves.
std::vector<std::string> make_library(const fs::path& data, int count) {
  auto state = bench::new_library(data);
  auto db = lock_db(*state);
  auto& conn = db->conn();
  std::mt19937 rng(7);
  must(conn.exec("BEGIN"), "begin");
  for (int t = 0; t < 200; ++t)
    must(conn.exec(("INSERT INTO tags (name, used_at) VALUES ('tag" + std::to_string(t) + "', 1)").c_str()), "tag");
  for (int c = 0; c < 100; ++c)
    must(conn.exec(("INSERT INTO collections (name, created_at) VALUES ('c" + std::to_string(c) + "', 1)").c_str()),
         "collection");
  for (int b = 0; b < 20; ++b)
    must(conn.exec(("INSERT INTO boards (name, created_at) VALUES ('b" + std::to_string(b) + "', 1)").c_str()),
         "board");
  auto insert = must(conn.prepare("INSERT INTO items (id, title, ext, width, height, size_bytes, hash, palette, "
                                  "created_at) VALUES (?1, ?2, 'jpg', 2000, 1500, 900000, ?3, ?4, ?5)"),
                     "prepare");
  auto tag = must(conn.prepare("INSERT OR IGNORE INTO item_tags (item_id, tag_id) VALUES (?1, ?2)"), "prepare");
  auto col = must(conn.prepare("INSERT INTO collection_items (collection_id, item_id, added_at) VALUES (?1, ?2, 1)"),
                  "prepare");
  auto place = must(conn.prepare("INSERT INTO board_items (board_id, item_id, x, y, w) VALUES (?1, ?2, 0, 0, 200)"),
                    "prepare");
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back(bench::item_id(i));
    const std::string& id = ids.back();
    must(insert.reset(), "reset");
    insert.bind(1, id).bind(2, "Picture " + std::to_string(i)).bind(3, "hash-" + id)
        .bind(4, bench::random_palette(rng)).bind(5, std::int64_t{1'600'000'000'000} + i);
    (void)must(insert.execute(), "item");
    for (int k = 0; k < 3; ++k) {
      must(tag.reset(), "reset");
      (void)must(tag.bind(1, id).bind(2, std::int64_t(1 + rng() % 200)).execute(), "item tag");
    }
    if (i % 3 == 0) {
      must(col.reset(), "reset");
      (void)must(col.bind(1, std::int64_t(1 + rng() % 100)).bind(2, id).execute(), "membership");
    }
    if (i % 5 == 0) {
      must(place.reset(), "reset");
      (void)must(place.bind(1, std::int64_t(1 + rng() % 20)).bind(2, id).execute(), "placement");
    }
  }
  must(conn.exec("COMMIT"), "commit");
  must(conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  return ids;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// sqlite3 running `sql` on the database at `db`; wall time in ms.
double time_sqlite3(const fs::path& db, const std::string& sql) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string path = db.string();
  const char* argv[] = {"sqlite3", path.c_str(), sql.c_str(), nullptr};
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "cannot start sqlite3\n");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sqlite3 failed on: %s\n", sql.c_str());
    std::exit(1);
  }
  return ms_since(start);
}

struct Row {
  const char* command;
  bool trashed_first;   // the run starts with every save in the Trash
  std::string one_statement;  // the same change as sqlite3 makes it
  const char* ids_key = "ids";  // the argument that carries every save's id
  Json more = Json::object();   // the command's other arguments
};

}  // namespace

int main(int argc, char** argv) {
  int reps = 3;
  int saves = 10'000;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--reps" && a + 1 < argc) reps = std::max(1, std::atoi(argv[++a]));
    else if (arg == "--saves" && a + 1 < argc) saves = std::max(1, std::atoi(argv[++a]));
  }
  const std::vector<Row> rows = {
      {"trash_items", false, "UPDATE items SET deleted_at = 1700000000000 WHERE deleted_at IS NULL"},
      {"restore_items", true, "UPDATE items SET deleted_at = NULL"},
      {"delete_forever", true, std::string("PRAGMA foreign_keys = ON; DELETE FROM items; ") + PRUNE_TAGS_SQL},
      {"set_favorite", false, "UPDATE items SET favorite = 1", "ids", {{"value", true}}},
      {"add_tag", false,
       "BEGIN; INSERT INTO tags (name, used_at) VALUES ('everything', 1); INSERT OR IGNORE INTO item_tags "
       "(item_id, tag_id) SELECT id, (SELECT id FROM tags WHERE name = 'everything') FROM items; COMMIT",
       "itemIds", {{"name", "everything"}}},
  };

  const fs::path root = fs::temp_directory_path() / ("zelvo-trash-bench-" + std::to_string(::getpid()));
  const fs::path template_data = root / "template";
  const std::vector<std::string> ids = make_library(template_data, saves);
  const fs::path template_trashed = root / "template-trashed";
  fs::copy(template_data, template_trashed, fs::copy_options::recursive);
  {
    auto state = bench::new_library(template_trashed);
    auto db = lock_db(*state);
    must(db->conn().exec("UPDATE items SET deleted_at = 1; PRAGMA wal_checkpoint(TRUNCATE)"), "trash all");
  }
  const Json id_list = ids;

  Runtime runtime;
  CommandTable table;
  register_saves_commands(table);

  std::printf("%-8s %-15s %12s %16s %8s\n", "saves", "command", "command", "sqlite3 one stmt", "ratio");
  int run = 0;
  for (const auto& row : rows) {
    std::vector<double> ours, cli;
    for (int r = 0; r < reps; ++r) {
      const fs::path& from = row.trashed_first ? template_trashed : template_data;
      const fs::path data = root / ("run-" + std::to_string(++run));
      fs::copy(from, data, fs::copy_options::recursive);
      const fs::path cli_data = root / ("cli-" + std::to_string(run));
      fs::copy(from, cli_data, fs::copy_options::recursive);
      {
        auto state = bench::new_library(data);  // opening (and its index set-up) is not timed
        StateSlot slot;
        slot.set(state);
        Services services;
        services.state = &slot;
        services.runtime = &runtime;
        ::sync();
        std::promise<Answer> done;
        auto answer = done.get_future();
        auto start = Clock::now();
        Json args = row.more;
        args[row.ids_key] = id_list;
        invoke_handler(table, services, Call{row.command, std::move(args)},
                       [&done](Answer a) { done.set_value(std::move(a)); });
        Answer a = answer.get();
        ours.push_back(ms_since(start));
        if (!a.ok()) {
          std::fprintf(stderr, "%s: %s\n", row.command, a.error().text.c_str());
          return 1;
        }
        slot.set(nullptr);
      }
      // The copy opened once as the app would open it, so both sides start
      // from the same schema and indexes.
      fs::path cli_db;
      {
        auto state = bench::new_library(cli_data);
        cli_db = library_db_path(current_library_dir(*state));
      }
      ::sync();
      cli.push_back(time_sqlite3(cli_db, row.one_statement));
      std::error_code ec;
      fs::remove_all(data, ec);
      fs::remove_all(cli_data, ec);
    }
    const double o = median(ours), c = median(cli);
    std::printf("%-8d %-15s %9.1f ms %13.1f ms %7.1fx\n", saves, row.command, o, c, o / c);
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
