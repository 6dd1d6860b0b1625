// zelvo-fault: kills the native half at seeded moments and checks what the
// next start finds.
//
//   zelvo-fault rounds [--rounds N] [--seed S] [--kill-max-ms M] [--dir D] [--keep]
//
// Each round starts a child (this program with "work") on one data folder
// that lives across the rounds. The child runs the real start-up and the real
// command table, and repeats an import of a folder of pictures, placements on
// a board, a burst of geometry and document saves sent without waiting, a
// trash, a restore, a delete and a workspace switch, writing to a journal
// what it sent and what was answered. The parent kills it with SIGKILL after
// a seeded delay, then starts the library again in-process and checks:
// every library opens and passes SQLite's integrity check; every save row has
// its original (same bytes) and a thumbnail that decodes, every file its row,
// no hidden file of ours is left; every answered import is still there; each
// board's document and pictures read back as one state that was sent, not
// older than the last one answered; the registry reads and lists every
// answered library. The seed of every round is printed; a failing run is
// replayed with the same --seed and --rounds.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/imports/content_hash.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "main/registrars.h"
#include "media/decode.h"
#include "media/fixtures.h"
#include "store/app_state.h"
#include "store/library_db.h"
#include "store/registry.h"
#include "store/setup.h"

namespace fs = std::filesystem;
using namespace zelvo;

namespace {

constexpr int ITERATIONS = 40;  // per child; the kill normally comes first
constexpr int BURST = 5;        // geometry and document saves sent at once
constexpr int FOLDERS = 3;      // picture folders per round, imported in turn
constexpr int PICTURES = 4;     // per folder

// The phases of a child's iteration, as its journal names them.
const char* const PHASES[] = {"startup", "import", "place", "burst", "trash", "restore", "delete", "switch"};

std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The board document of write number g: a few elements and some bulk, so a
// torn write could not pass for another.
std::string doc_text(std::int64_t g) {
  std::string pad(static_cast<std::size_t>(200 + (g % 5) * 700), static_cast<char>('a' + g % 26));
  return "[{\"type\":\"note\",\"id\":\"n" + std::to_string(g) + "\",\"text\":\"" + std::to_string(g) +
         "\",\"pad\":\"" + pad + "\"},{\"type\":\"shape\",\"id\":\"s" + std::to_string(g) + "\"}]";
}

// ---------------------------------------------------------------- journal

// One line per event, appended with one write(2) each, so a kill never loses
// a line that was written and never tears one.
class Journal {
 public:
  explicit Journal(const fs::path& path) : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
  ~Journal() { ::close(m_fd); }
  void line(const std::string& text) {
    std::string l = text + "\n";
    std::lock_guard lock(m_mutex);
    (void)!::write(m_fd, l.data(), l.size());
  }

 private:
  int m_fd;
  std::mutex m_mutex;
};

// ---------------------------------------------------------------- the child

class Caller {
 public:
  Caller(const CommandTable& table, Services& services) : m_table(table), m_services(services) {}

  // Sends the call; `done` gets the answer on whatever thread finishes it.
  std::future<Answer> send(const std::string& cmd, Json args) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    Call call{cmd, std::move(args), false, {}, {}, ++m_seq};
    if (!invoke_handler(m_table, m_services, std::move(call), [p](Answer a) { p->set_value(std::move(a)); }))
      p->set_value(err("Command " + cmd + " not found"));
    return f;
  }
  Answer call(const std::string& cmd, Json args = Json::object()) { return send(cmd, std::move(args)).get(); }

 private:
  const CommandTable& m_table;
  Services& m_services;
  std::atomic<std::uint64_t> m_seq{0};
};

Json must(Answer a, const char* what) {
  if (!a) {
    std::fprintf(stderr, "work: %s failed: %s\n", what, a.error().text.c_str());
    std::exit(4);
  }
  return std::move(a).value();
}

int run_work(const fs::path& work, int round, std::uint64_t seed) {
  Journal journal(work / "journal");
  journal.line("start " + std::to_string(round));
  journal.line("phase startup");
  auto state = setup_app_in(work / "data");
  if (!state) {
    std::fprintf(stderr, "work: start-up failed: %s\n", state.error().text.c_str());
    return 3;
  }
  StateSlot slot;
  slot.set(*state);
  Runtime runtime;
  Services services;
  services.state = &slot;
  services.runtime = &runtime;
  CommandTable table;
  register_all_commands(table);
  Caller c(table, services);
  std::mt19937_64 rng(seed);

  std::string current, other;
  for (const auto& lib : must(c.call("list_libraries"), "list_libraries")) {
    if (lib["current"].get<bool>()) current = lib["id"];
    else if (other.empty()) other = lib["id"];
  }

  for (int it = 0; it < ITERATIONS; ++it) {
    const std::string lib = current;
    journal.line("phase import");
    const fs::path folder = work / ("pics-" + std::to_string(round)) / std::to_string(it % FOLDERS);
    Json result = must(c.call("import_paths", {{"paths", Json::array({folder.string()})}}), "import_paths");
    std::vector<std::string> added;
    for (const auto& item : result["added"]) {
      added.push_back(item["id"]);
      journal.line("added " + lib + " " + added.back());
    }

    journal.line("phase place");
    std::int64_t board = 0;
    Json boards = must(c.call("list_boards"), "list_boards");
    if (!boards.empty()) board = boards[0]["id"];
    else board = must(c.call("create_board", {{"name", "fault"}}), "create_board").get<std::int64_t>();
    const std::string key = lib + " " + std::to_string(board);
    if (!added.empty()) must(c.call("add_to_board", {{"id", board}, {"itemIds", added}}), "add_to_board");

    journal.line("phase burst");
    std::vector<std::int64_t> placements;
    for (const auto& b : must(c.call("board_items", {{"id", board}}), "board_items")) placements.push_back(b["id"]);
    std::vector<std::future<Answer>> pending;
    for (int k = 0; k < BURST; ++k) {
      const std::int64_t g = std::int64_t(round) * 100000 + it * 10 + k;
      Json updates = Json::array();
      std::string ids;
      for (std::size_t i = 0; i < placements.size(); ++i) {
        updates.push_back({{"id", placements[i]}, {"x", double(i) * 20}, {"y", double(i) * 10}, {"w", 150.0},
                           {"z", std::int64_t(i)}, {"r", double(g)}});
        ids += " " + std::to_string(placements[i]);
      }
      journal.line("geom-sent " + key + " " + std::to_string(g) + ids);
      pending.push_back(c.send("update_board_items", {{"updates", updates}}));
      journal.line("doc-sent " + key + " " + std::to_string(g));
      pending.push_back(c.send("save_board_doc", {{"id", board}, {"doc", doc_text(g)}}));
      (void)k;
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
      const std::int64_t g = std::int64_t(round) * 100000 + it * 10 + std::int64_t(i / 2);
      must(pending[i].get(), i % 2 ? "save_board_doc" : "update_board_items");
      journal.line(std::string(i % 2 ? "doc-ack " : "geom-ack ") + key + " " + std::to_string(g));
    }

    journal.line("phase trash");
    std::vector<std::string> live;
    for (const auto& item : must(c.call("list_items", {{"query", {{"view", "all"}}}}), "list_items"))
      live.push_back(item["id"]);
    std::shuffle(live.begin(), live.end(), rng);
    if (live.size() > 2) live.resize(2);
    if (!live.empty()) must(c.call("trash_items", {{"ids", live}}), "trash_items");
    journal.line("phase restore");
    if (!live.empty()) must(c.call("restore_items", {{"ids", Json::array({live[0]})}}), "restore_items");

    journal.line("phase delete");
    std::vector<std::string> trashed;
    for (const auto& item : must(c.call("list_items", {{"query", {{"view", "trash"}}}}), "list_items"))
      trashed.push_back(item["id"]);
    if (!trashed.empty() && rng() % 2) {
      const std::string gone = trashed[rng() % trashed.size()];
      journal.line("delete-sent " + lib + " " + gone);
      must(c.call("delete_forever", {{"ids", Json::array({gone})}}), "delete_forever");
    }

    journal.line("phase switch");
    if (other.empty()) {
      other = must(c.call("create_library", {{"name", "Second"}}), "create_library").get<std::string>();
      journal.line("lib " + other);
    }
    must(c.call("switch_library", {{"id", other}}), "switch_library");
    std::swap(current, other);
  }
  journal.line("phase finished");
  return 0;
}

// ---------------------------------------------------------------- pictures

// Three folders of small pictures for the round, seeded; the last folder
// repeats a picture of the first, and of the previous round, as duplicates.
void make_pictures(const fs::path& work, int round, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const fs::path base = work / ("pics-" + std::to_string(round));
  std::vector<fixtures::Bytes> made;
  for (int f = 0; f < FOLDERS; ++f) {
    fs::create_directories(base / std::to_string(f));
    for (int p = 0; p < PICTURES; ++p) {
      fixtures::Bytes bytes;
      if (f == FOLDERS - 1 && p == 0 && !made.empty()) {
        bytes = made.front();
      } else {
        const std::uint32_t w = 48 + rng() % 160, h = 32 + rng() % 120;
        const bool wide = rng() % 8 == 0;  // now and then one that is cut down to a thumbnail
        const std::uint32_t W = wide ? 760 + rng() % 200 : w;
        const int bands = rng() % 3 == 0 ? 4 : 3;
        fixtures::Bytes px(std::size_t(W) * h * bands);
        const std::uint8_t tint = std::uint8_t(rng());
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(tint + (i * 7) % 251 + (bands == 4 && i % 4 == 3 ? 200 : 0));
        auto img = fixtures::image(px, W, h, bands);
        bytes = fixtures::save(img, bands == 4 || rng() % 2 ? ".png" : ".jpg[Q=85]");
      }
      const char* ext = bytes.size() > 3 && bytes[0] == 0x89 ? ".png" : ".jpg";
      std::ofstream(base / std::to_string(f) / ("p" + std::to_string(p) + ext), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      made.push_back(std::move(bytes));
    }
  }
  // A picture of the previous round comes again.
  const fs::path earlier = work / ("pics-" + std::to_string(round - 1)) / "0";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(earlier, ec)) {
    fs::copy_file(e.path(), base / "1" / ("again" + e.path().extension().string()), ec);
    break;
  }
}

// ---------------------------------------------------------------- checks

struct Sent {
  std::set<std::int64_t> sent;
  std::int64_t acked = -1;
  std::map<std::int64_t, std::vector<std::int64_t>> batches;  // geometry: g -> placement ids
};

struct History {
  std::set<std::string> libraries;                          // answered create_library
  std::map<std::string, std::set<std::string>> added;       // lib -> ids answered as added
  std::map<std::string, std::set<std::string>> deleting;    // lib -> ids sent to delete_forever
  std::map<std::string, Sent> docs, geometry;               // "lib board" -> writes
  std::string last_phase = "exec";  // the phase of the last round's child when it ended
};

History read_journal(const fs::path& file) {
  History h;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind, lib, board;
    s >> kind;
    if (kind == "start") h.last_phase = "exec";
    else if (kind == "phase") s >> h.last_phase;
    else if (kind == "lib") { s >> lib; h.libraries.insert(lib); }
    else if (kind == "added" || kind == "delete-sent") {
      std::string id;
      s >> lib >> id;
      (kind == "added" ? h.added : h.deleting)[lib].insert(id);
    } else if (kind == "doc-sent" || kind == "doc-ack" || kind == "geom-sent" || kind == "geom-ack") {
      std::int64_t g;
      s >> lib >> board >> g;
      Sent& w = (kind[0] == 'd' ? h.docs : h.geometry)[lib + " " + board];
      if (kind.ends_with("-ack")) w.acked = std::max(w.acked, g);
      else w.sent.insert(g);
      if (kind == "geom-sent") {
        std::int64_t id;
        auto& ids = w.batches[g];
        while (s >> id) ids.push_back(id);
      }
    }
  }
  return h;
}

struct Checker {
  std::vector<std::string> faults;
  std::size_t rows = 0;
  void fault(std::string text) { faults.push_back(std::move(text)); }

  std::string read_file(const fs::path& p, bool& ok) {
    std::ifstream in(p, std::ios::binary);
    ok = bool(in);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void library(db::Connection& conn, const fs::path& folder, const std::string& lib, const History& h) {
    const std::string where = "library " + lib + ": ";
    {
      auto st = conn.prepare("PRAGMA integrity_check");
      if (!st || !*st->step() || st->get_text(0) != "ok") fault(where + "integrity check failed");
    }
    std::set<std::string> ids, files_of_rows;
    auto st = conn.prepare("SELECT id, ext, thumb_ext, size_bytes, hash FROM items");
    if (!st) return fault(where + "items cannot be read: " + st.error().text);
    while (true) {
      auto more = st->step();
      if (!more) return fault(where + "items cannot be read: " + more.error().text);
      if (!*more) break;
      ++rows;
      const std::string id = st->get_text(0);
      const std::string orig = id + "." + st->get_text(1), thumb = id + "." + st->get_text(2);
      ids.insert(id);
      files_of_rows.insert("originals/" + orig);
      files_of_rows.insert("thumbs/" + thumb);
      bool ok;
      const std::string bytes = read_file(originals_dir(folder) / orig, ok);
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      if (!ok) fault(where + "save " + id + " has no original");
      else if (std::int64_t(bytes.size()) != st->get_int(3) || content_hash({data, bytes.size()}) != st->get_text(4))
        fault(where + "original of " + id + " is not the bytes imported");
      if (!media::open_image_file(thumbs_dir(folder) / thumb)) fault(where + "thumbnail of " + id + " missing or not a picture");
    }
    for (const char* sub : {ORIGINALS_DIR, THUMBS_DIR}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(folder / sub, ec)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') fault(where + "leftover " + std::string(sub) + "/" + name);
        else if (!files_of_rows.count(std::string(sub) + "/" + name)) fault(where + "file without a row: " + sub + "/" + name);
      }
    }
    if (auto a = h.added.find(lib); a != h.added.end()) {
      const auto d = h.deleting.find(lib);
      for (const auto& id : a->second)
        if (!ids.count(id) && (d == h.deleting.end() || !d->second.count(id))) fault(where + "imported save lost: " + id);
    }
    for (const auto& [key, w] : h.docs) {
      if (!key.starts_with(lib + " ")) continue;
      const std::int64_t board = std::stoll(key.substr(lib.size() + 1));
      auto q = conn.prepare("SELECT doc FROM boards WHERE id = ?1");
      q->bind(1, board);
      if (!*q->step()) { fault(where + "board " + std::to_string(board) + " lost"); continue; }
      const std::string doc = q->get_text(0);
      bool matched = w.acked < 0 && doc == "[]";
      for (auto g : w.sent) matched = matched || (g >= w.acked && doc == doc_text(g));
      if (!matched) fault(where + "board " + std::to_string(board) + " document is no state sent since the last answered");
    }
    for (const auto& [key, w] : h.geometry) {
      if (!key.starts_with(lib + " ")) continue;
      const std::int64_t board = std::stoll(key.substr(lib.size() + 1));
      std::map<std::int64_t, double> r;
      auto q = conn.prepare("SELECT id, r FROM board_items WHERE board_id = ?1");
      q->bind(1, board);
      while (*q->step()) r[q->get_int(0)] = q->get_double(1);
      for (const auto& [g, batch] : w.batches) {
        bool applied = false, whole = true;
        for (auto id : batch)
          if (r.count(id)) applied = applied || r[id] == double(g), whole = whole && r[id] >= double(g);
        if ((applied || g <= w.acked) && !whole)
          fault(where + "board " + std::to_string(board) + " pictures mix write " + std::to_string(g) + " with older ones");
      }
    }
  }

  void all(const fs::path& data, const History& h) {
    auto state = setup_app_in(data);
    if (!state) return fault("the library does not open: " + state.error().text);
    if (fs::exists(data / REGISTRY_TMP_FILE)) fault("leftover libraries.json.tmp");
    bool ok;
    auto registry = parse_registry(read_file(data / REGISTRY_FILE, ok));
    if (!registry) return fault("the registry does not read: " + registry.error().text);
    for (const auto& lib : h.libraries)
      if (!registry->find(lib)) fault("library " + lib + " missing from the registry");
    for (const auto& entry : registry->libraries) {
      const fs::path folder = library_folder(data, entry);
      if (entry.id == registry->current) {
        auto db = lock_db(**state);
        library(db->conn(), folder, entry.id, h);
      } else {
        // Opened as a switch to it would open it.
        auto conn = open_library_database(folder);
        if (!conn) fault("library " + entry.id + " does not open: " + conn.error().text);
        else library(*conn, folder, entry.id, h);
      }
    }
  }
};

// ---------------------------------------------------------------- the parent

int run_rounds(int rounds, std::uint64_t seed, int kill_max_ms, fs::path work, bool keep) {
  if (work.empty()) {
    char tmpl[] = "/tmp/zelvo-fault-XXXXXX";
    if (!::mkdtemp(tmpl)) return 2;
    work = tmpl;
  }
  fs::create_directories(work);
  std::printf("zelvo-fault: %d rounds, seed %llu, kill within %d ms, in %s\n", rounds, (unsigned long long)seed,
              kill_max_ms, work.c_str());
  std::map<std::string, int> kinds, left;
  int failed_rounds = 0;
  std::size_t rows = 0;
  for (int round = 1; round <= rounds; ++round) {
    const std::uint64_t round_seed = mix(seed * 1000003 + std::uint64_t(round));
    make_pictures(work, round, round_seed);
    // Half the rounds are killed at any moment of the run, so phases are hit
    // as often as they take time; the others a few milliseconds into a phase
    // chosen by the seed, so short phases are hit too.
    const bool at_phase = (round_seed >> 8) % 2;
    const char* target = PHASES[(round_seed >> 16) % std::size(PHASES)];
    const int kill_ms = at_phase ? int((round_seed >> 24) % 40) : int(round_seed % std::uint64_t(kill_max_ms));
    const auto journal_start = fs::exists(work / "journal") ? fs::file_size(work / "journal") : 0;
    auto phase_seen = [&, seen = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
      if (seen) return seen;
      std::ifstream in(work / "journal");
      in.seekg(std::streamoff(journal_start));
      std::string line;
      while (std::getline(in, line))
        if (line == std::string("phase ") + target) return seen = std::chrono::steady_clock::now();
      return seen;
    };
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      const std::string r = std::to_string(round), s = std::to_string(round_seed);
      ::execl("/proc/self/exe", "zelvo-fault", "work", work.c_str(), r.c_str(), s.c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    bool exited = false;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      const auto from = at_phase ? phase_seen() : std::optional(started);
      if (from && now - *from >= std::chrono::milliseconds(kill_ms)) break;
      if (now - started > std::chrono::seconds(60)) break;  // the phase never came
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!exited) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    const History h = read_journal(work / "journal");
    std::string kind = h.last_phase;
    Checker check;
    if (exited && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      check.fault("the child ended on its own with status " + std::to_string(status));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) kinds[kind]++;
    else kinds["(not killed) " + kind]++;
    // What the killed run left for the start to sweep.
    for (const auto& e : fs::recursive_directory_iterator(work / "data", fs::directory_options::skip_permission_denied)) {
      const std::string name = e.path().filename().string();
      if (name == REGISTRY_TMP_FILE) left["libraries.json.tmp"]++;
      else if (name[0] == '.' && name.ends_with(".tmp")) left["file being written"]++;
      else if (name[0] == '.' && name.ends_with(".gone")) left["file being deleted"]++;
    }
    check.all(work / "data", h);
    rows = check.rows;
    if (!check.faults.empty()) ++failed_rounds;
    std::printf("round %d seed %llu killed %d ms after %s, in %s: %s\n", round, (unsigned long long)round_seed,
                kill_ms, at_phase ? target : "the start", kind.c_str(), check.faults.empty() ? "ok" : "FAULTS");
    for (const auto& f : check.faults) std::printf("  %s\n", f.c_str());
    std::fflush(stdout);
  }
  std::printf("zelvo-fault: %d rounds, %d with faults, %zu saves at the end; kills by phase:", rounds, failed_rounds, rows);
  for (const auto& [k, n] : kinds) std::printf(" %s %d;", k.c_str(), n);
  std::printf("\nleft by killed runs and swept at the next start:");
  for (const auto& [k, n] : left) std::printf(" %s %d;", k.c_str(), n);
  std::printf("\n");
  if (!keep && failed_rounds == 0) fs::remove_all(work);
  return failed_rounds == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "work") == 0)
    return run_work(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10));
  int rounds = 4, kill_max_ms = 2500;
  std::uint64_t seed = 1;
  fs::path dir;
  bool keep = false;
  if (argc < 2 || std::strcmp(argv[1], "rounds") != 0) {
    std::fprintf(stderr, "usage: zelvo-fault rounds [--rounds N] [--seed S] [--kill-max-ms M] [--dir D] [--keep]\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--rounds") rounds = std::atoi(next());
    else if (a == "--seed") seed = std::strtoull(next(), nullptr, 10);
    else if (a == "--kill-max-ms") kill_max_ms = std::max(1, std::atoi(next()));
    else if (a == "--dir") dir = next();
    else if (a == "--keep") keep = true;
    else {
      std::fprintf(stderr, "zelvo-fault: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  return run_rounds(rounds, seed, kill_max_ms, dir, keep);
}
