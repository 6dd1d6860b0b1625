/*
 * Exercises setup_app_in, which turns a data folder into a running state. On a first start it
 * makes the folder, the registry file libraries.json and a default library. It adopts a legacy
 * folder from the same parent, sets a broken registry aside, and falls back to another library
 * when the current one cannot be opened. Each test works in its own mkdtemp folder, where data and
 * legacy are sibling paths that do not exist until a test makes them. Results are read back
 * through current_library_dir, lock_registry and lock_db, and from the files left on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "store/library_db.h"
#include "store/setup.h"
#include "support/cut_short.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly, so comparisons with registry_json_text or with the damaged
// bytes are byte for byte.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX in place, so afterwards pattern holds the path of the
    // folder it made.
    char pattern[] = "/tmp/zelvo-setup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    // Neither path exists yet; both share one parent, which is where the start finds the legacy
    // folder.
    data = root / "app.fyx.desktop";
    legacy = root / "app.nilu.desktop";
  }
  // Removes everything a test made, including folders moved in from legacy.
  void TearDown() override { fs::remove_all(root); }

  // A library folder whose database is named the old way and holds one save.
  void make_legacy_library(const fs::path& folder) {
    fs::create_directories(folder);
    // The database gets the old file name rather than DB_FILE, so adoption has something to rename
    // when the library is opened.
    auto conn = db::Connection::open(folder / "nilu.sqlite");
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->exec(SCHEMA_SQL).ok());
    ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                           "VALUES ('old', 'png', 1, 1, 1, 'h', 1)")
                    .ok());
  }

  fs::path root, data, legacy;
};

TEST_F(SetupTest, FirstStartMakesTheDataFolderRegistryAndLibrary) {
  auto state = setup_app_in(data);
  ASSERT_TRUE(state.ok()) << state.error().text;
  // The registry on disk must equal the default registry's text byte for byte, so a change to
  // registry_json_text's formatting shows here too.
  EXPECT_EQ(read_text(data / "libraries.json"), registry_json_text(default_registry()));
  for (const char* p : {"Library/originals", "Library/thumbs", "Library/fyx.sqlite"})
    EXPECT_TRUE(fs::exists(data / p)) << p;
  EXPECT_EQ(current_library_dir(**state), data / "Library");
  EXPECT_EQ(current_thumbs_dir(**state), data / "Library" / "thumbs");
  EXPECT_EQ((*state)->data_dir, data);
}

// The legacy registry names x as current: x is opened and its database renamed, while the default
// library is only moved.
TEST_F(SetupTest, TheLegacyDataFolderIsAdoptedWithItsLibraries) {
  make_legacy_library(legacy / "Library");
  make_legacy_library(legacy / "Libraries" / "x");
  {
    std::ofstream out(legacy / "libraries.json");
    out << R"({"current": "x", "libraries": [{"id": "default", "name": "Library", "dir": "Library"},
              {"id": "x", "name": "Second", "dir": "Libraries/x"}]})";
  }
  auto state = setup_app_in(data);
  ASSERT_TRUE(state.ok()) << state.error().text;
  // Adoption moves the legacy folder rather than copying it.
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_EQ(current_library_dir(**state), data / "Libraries" / "x");
  EXPECT_TRUE(fs::exists(data / "Libraries/x/fyx.sqlite"));
  EXPECT_FALSE(fs::exists(data / "Libraries/x/nilu.sqlite"));
  // The library that was not opened keeps its old file name until it is.
  EXPECT_TRUE(fs::exists(data / "Library/nilu.sqlite"));

  // The row written under the old file name is read back, which shows the rename kept the data.
  auto db = lock_db(**state);
  ASSERT_TRUE(db.ok());
  auto q = db->conn().prepare("SELECT id FROM items");
  ASSERT_TRUE(q.ok());
  ASSERT_TRUE(*q->step());
  EXPECT_EQ(q->get_text(0), "old");
}

// The data folder exists, even though it is empty, so no adoption happens and a fresh default
// library is made beside the untouched legacy one.
TEST_F(SetupTest, WithBothFoldersTheLegacyOneIsLeftAlone) {
  make_legacy_library(legacy / "Library");
  fs::create_directories(data);
  auto state = setup_app_in(data);
  ASSERT_TRUE(state.ok()) << state.error().text;
  EXPECT_TRUE(fs::exists(legacy / "Library" / "nilu.sqlite"));
  EXPECT_TRUE(fs::exists(data / "Library" / "fyx.sqlite"));
}

TEST_F(SetupTest, ABrokenRegistryIsKeptAsideAndTheDefaultUsed) {
  fs::create_directories(data);
  // The JSON stops mid-string, so it cannot parse.
  const std::string broken = R"({"current": "x", "libraries": [{"id": "x", "name": "Work", "dir": "Libr)";
  { std::ofstream(data / "libraries.json") << broken; }
  auto state = setup_app_in(data);
  ASSERT_TRUE(state.ok()) << state.error().text;
  EXPECT_EQ(read_text(data / "libraries.json"), registry_json_text(default_registry()));
  int kept = 0;
  // Only the libraries.json.broken- prefix is checked; exactly one such copy must exist, holding
  // the original bytes.
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().starts_with("libraries.json.broken-")) {
      ++kept;
      EXPECT_EQ(read_text(e.path()), broken);
    }
  EXPECT_EQ(kept, 1);
}

// A regular file stands where a parent folder is needed, so making the data folder fails and the
// OS error text is passed on.
TEST_F(SetupTest, FailsWhenTheDataFolderCannotBeMade) {
  { std::ofstream(root / "file") << "x"; }
  auto state = setup_app_in(root / "file" / "app.fyx.desktop");
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().text, "Not a directory (os error 20)");
}

// A current library that cannot be opened is left as it is; the start goes
// on in the default library, else in a new empty one, and says which failed.
TEST_F(SetupTest, ACurrentLibraryThatCannotBeOpenedGivesWayToAnother) {
  // 8192 bytes of one repeated byte, written where a database or a folder belongs, so opening that
  // library fails.
  const std::string damaged(8192, '\x5a');
  // blocked is relative to data; opened_name is the library expected to be current afterwards, and
  // failed_name is the one expected in unopened_at_start.
  struct Case {
    const char* what;
    std::vector<LibEntry> libraries;
    std::string current;
    fs::path blocked;  // written over with `damaged`: a database, or a file where a folder belongs
    std::string opened_name;
    std::string failed_name;
  } cases[] = {
      {"a damaged database: the default opens",
       {{"default", "Library", "Library"}, {"x", "Trips", "Libraries/x"}},
       "x",
       "Libraries/x/fyx.sqlite",
       "Library",
       "Trips"},
      {"the default's database damaged: the next one opens",
       {{"default", "Library", "Library"}, {"x", "Trips", "Libraries/x"}, {"y", "Work", "Libraries/y"}},
       "default",
       "Library/fyx.sqlite",
       "Trips",
       "Library"},
      {"the only library's database damaged: a new empty one",
       {{"default", "Library", "Library"}},
       "default",
       "Library/fyx.sqlite",
       "Library 2",
       "Library"},
      {"the only library's folder cannot be made: a new empty one",
       {{"default", "Library", "Library"}},
       "default",
       "Library",
       "Library 2",
       "Library"},
  };
  // Case two shows the fallback takes the first other listed library (Trips), not a later one
  // (Work).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty data folder.
    fs::remove_all(data);
    for (const auto& e : c.libraries) {
      // The blocked library is not made normally, whether blocked is its database file or the
      // library folder itself; its path is written over below instead.
      if (data / e.dir / DB_FILE == data / c.blocked || data / e.dir == data / c.blocked) continue;
      ASSERT_TRUE(create_library_dirs(data / e.dir).ok());
      ASSERT_TRUE(open_library_db(data / e.dir / DB_FILE).ok());
    }
    // In the last case blocked is Library itself, so its parent is data and the written file takes
    // the folder's place.
    fs::create_directories((data / c.blocked).parent_path());
    std::ofstream(data / c.blocked, std::ios::binary) << damaged;
    ASSERT_TRUE(save_registry(Registry{c.current, c.libraries}, data).ok());

    auto state = setup_app_in(data);
    ASSERT_TRUE(state.ok()) << state.error().text;
    // Copies the registry as the running state holds it after setup.
    const Registry reg = **lock_registry(**state);
    const LibEntry* open = reg.find(reg.current);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->name, c.opened_name);
    EXPECT_EQ(current_library_dir(**state), data / open->dir);
    EXPECT_EQ((*lock_db(**state)).library_dir(), data / open->dir);
    // The one that failed stays listed, its file as it was; the file names the one open.
    EXPECT_EQ(reg.libraries.size(), c.libraries.size() + (c.opened_name == "Library 2" ? 1 : 0));
    EXPECT_EQ(read_text(data / c.blocked), damaged);
    // The file on disk matches the in-memory registry, so the new current id was saved.
    EXPECT_EQ(read_text(data / "libraries.json"), registry_json_text(reg));
    ASSERT_TRUE((*state)->unopened_at_start.has_value());
    EXPECT_EQ((*state)->unopened_at_start->name, c.failed_name);
    EXPECT_FALSE((*state)->unopened_at_start->error.empty());
  }
}

// Ids in ascending order; a failed prepare is recorded as a test failure and gives an empty list.
std::vector<std::string> save_ids(db::Connection& conn) {
  std::vector<std::string> ids;
  auto q = conn.prepare("SELECT id FROM items ORDER BY id");
  EXPECT_TRUE(q.ok());
  while (q.ok() && *q->step()) ids.push_back(q->get_text(0));
  return ids;
}

// A library as an older build left it: the first tables, none of the later columns.
void make_old_library(const fs::path& folder) {
  ASSERT_TRUE(create_library_dirs(folder).ok());
  auto conn = db::Connection::open(folder / DB_FILE);
  ASSERT_TRUE(conn.ok());
  // WAL mode lets the start read while another connection holds the write lock, which the
  // held-lock tests rely on.
  ASSERT_TRUE(conn->exec("PRAGMA journal_mode = WAL").ok());
  // SCHEMA_SQL alone lacks view_count and reviewed_at, which the held-lock test expects a later
  // start to add.
  ASSERT_TRUE(conn->exec(SCHEMA_SQL).ok());
}

// Another program holding the database's write lock (a database browser with
// edits not yet saved) is no damage: the start never opens or makes another
// library for it, nor changes the current one.
TEST_F(SetupTest, ALibraryAnotherProgramHoldsIsNotTakenForADamagedOne) {
  const fs::path db_file = data / "Library" / DB_FILE;
  struct Case {
    const char* what;
    bool old_schema;
    bool opens_while_held;
  } cases[] = {
      {"nothing to upgrade: it opens while held", false, true},
      {"an upgrade to run: the start ends saying why", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data);
    // With the old schema, opening needs an upgrade that cannot write while the lock is held, so
    // the start must fail instead of falling back.
    if (c.old_schema) {
      make_old_library(data / "Library");
    } else {
      ASSERT_TRUE(create_library_dirs(data / "Library").ok());
      ASSERT_TRUE(open_library_db(db_file).ok());
    }
    ASSERT_TRUE(save_registry(default_registry(), data).ok());
    const std::string listed = read_text(data / "libraries.json");
    const char* insert = "INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) VALUES ";
    {
      auto other = db::Connection::open(db_file);
      ASSERT_TRUE(other.ok());
      // kept is committed before the lock is taken, so the start must see it.
      ASSERT_TRUE(other->exec((std::string(insert) + "('kept', 'png', 1, 1, 1, 'h', 1)").c_str()).ok());
      // BEGIN IMMEDIATE takes the write lock at once, and the next insert stays uncommitted while
      // other lives.
      ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
      ASSERT_TRUE(other->exec((std::string(insert) + "('unsaved', 'png', 1, 1, 1, 'h', 2)").c_str()).ok());

      auto state = setup_app_in(data);
      if (c.opens_while_held) {
        ASSERT_TRUE(state.ok()) << state.error().text;
        EXPECT_EQ(current_library_dir(**state), data / "Library");
        // Only the committed row is visible; the uncommitted one is not.
        EXPECT_EQ(save_ids((*lock_db(**state)).conn()), std::vector<std::string>{"kept"});
        EXPECT_FALSE((*state)->unopened_at_start.has_value());
      } else {
        ASSERT_FALSE(state.ok());
        EXPECT_EQ(state.error().text,
                  "another program is using the workspace \"Library\" (database is locked): close it, then start "
                  "zelvo again");
      }
      // In both cases the registry is unchanged and no fallback library folder was made.
      EXPECT_EQ(read_text(data / "libraries.json"), listed);
      EXPECT_FALSE(fs::exists(data / "Libraries"));
    }
    // Let go (its edit undone): the next start opens the same library, upgraded.
    auto state = setup_app_in(data);
    ASSERT_TRUE(state.ok()) << state.error().text;
    EXPECT_EQ(current_library_dir(**state), data / "Library");
    EXPECT_EQ(read_text(data / "libraries.json"), listed);
    auto db = lock_db(**state);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(save_ids(db->conn()), std::vector<std::string>{"kept"});
    // The prepare succeeds only if the columns exist, which for the old-schema case means the
    // upgrade ran.
    EXPECT_TRUE(db->conn().prepare("SELECT view_count, reviewed_at FROM items").ok());
  }
}

// The current library damaged and the only other one held: the start opens
// none and makes none, rather than a new empty one the user would land in.
TEST_F(SetupTest, WhenTheOnlyOtherLibraryIsHeldNoNewOneIsMade) {
  const Registry two{"x", {{"default", "Library", "Library"}, {"x", "Trips", "Libraries/x"}}};
  // Library has the old schema, so opening it needs an upgrade, and the held lock blocks it.
  make_old_library(data / "Library");
  fs::create_directories(data / "Libraries" / "x");
  // The current library x gets non-database bytes as its database.
  std::ofstream(data / "Libraries" / "x" / DB_FILE, std::ios::binary) << std::string(8192, '\x5a');
  ASSERT_TRUE(save_registry(two, data).ok());
  const std::string listed = read_text(data / "libraries.json");
  auto other = db::Connection::open(data / "Library" / DB_FILE);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());

  auto state = setup_app_in(data);
  ASSERT_FALSE(state.ok());
  // The error reported is the current library's, not the held one's.
  EXPECT_EQ(state.error().text, "file is not a database");
  EXPECT_EQ(read_text(data / "libraries.json"), listed);
  // Libraries holds only x's folder, so no new library was made.
  EXPECT_EQ(std::distance(fs::directory_iterator(data / "Libraries"), fs::directory_iterator()), 1);
}

// A start that makes a new library in place of one it cannot open, cut short
// (a close, a crash) at any write, leaves no folder that the list does not
// name: each such start would leave one more that nothing shows or removes.
TEST_F(SetupTest, ANewLibraryMadeAtAStartCutShortIsNeverAnUnlistedFolder) {
  const Registry only{"default", {{"default", "Library", "Library"}}};
  int cut = 0;
  for (const rlim_t limit : testing::limits_around_adding_a_library(only)) {
    SCOPED_TRACE("writes cut at " + std::to_string(limit) + " bytes");
    fs::remove_all(data);
    fs::create_directories(data / "Library");
    // The only library's database is damaged, so every start here has to make a new library.
    std::ofstream(data / "Library" / DB_FILE, std::ios::binary) << std::string(8192, '\x5a');
    ASSERT_TRUE(save_registry(only, data).ok());

    // killed_at_limit makes a write past the limit end the child by signal rather than fail with
    // an error.
    const std::string ended = testing::in_child({.file_size_limit = limit, .killed_at_limit = true}, [&] {
      auto state = setup_app_in(data);
      return state.ok() ? std::string("started") : state.error().text;
    });
    if (ended != "started") {
      // A child that did not report started must have been ended by the kill, not have returned an
      // error text.
      EXPECT_EQ(ended, "the child ended with status 25");
      ++cut;
    }
    // Whatever the cut left, the list must still parse and name every folder under Libraries.
    auto listed = parse_registry(read_text(data / "libraries.json"));
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    EXPECT_EQ(testing::unlisted_library_folders(data, *listed), std::vector<std::string>{});
    // The next start opens a library, the one made before if it is listed.
    auto state = setup_app_in(data);
    ASSERT_TRUE(state.ok()) << state.error().text;
    const Registry reg = **lock_registry(**state);
    // Two libraries: the damaged default and one new one, whether the cut run or this start made
    // it.
    EXPECT_EQ(reg.libraries.size(), 2u);
    // A single folder under Libraries means this start reused a listed folder made before instead
    // of making another.
    EXPECT_EQ(std::distance(fs::directory_iterator(data / "Libraries"), fs::directory_iterator()), 1);
  }
  // At least one limit must have cut a write, or the loop tested nothing.
  EXPECT_GT(cut, 0) << "no write was cut";
}

// Files stand at both Library and Libraries, so neither the default folder nor a new library under
// Libraries can be made.
TEST_F(SetupTest, FailsWhenNoLibraryCanBeOpened) {
  fs::create_directories(data);
  { std::ofstream(data / "Library") << "not a folder"; }
  { std::ofstream(data / "Libraries") << "not a folder either"; }
  auto state = setup_app_in(data);
  ASSERT_FALSE(state.ok());
  EXPECT_NE(state.error().text.find("(os error"), std::string::npos) << state.error().text;
}

TEST_F(SetupTest, AStartThatOpensTheCurrentLibraryNamesNoneUnopened) {
  auto state = setup_app_in(data);
  ASSERT_TRUE(state.ok());
  EXPECT_FALSE((*state)->unopened_at_start.has_value());
}

// The environment is changed and not restored, so later tests in this process see HOME set to
// /home/u and no XDG_DATA_HOME.
TEST(DataFolder, FollowsXdgDataHomeThenHome) {
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  // An absolute XDG_DATA_HOME is the parent of the data folder.
  EXPECT_EQ(*default_data_dir(), fs::path("/x/data/app.fyx.desktop"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as XDG says
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(*default_data_dir(), fs::path("/home/u/.local/share/app.fyx.desktop"));
  ::unsetenv("XDG_DATA_HOME");
  // With XDG_DATA_HOME unset, the HOME fallback gives the same path as with a relative one.
  EXPECT_EQ(*default_data_dir(), fs::path("/home/u/.local/share/app.fyx.desktop"));
}

}  // namespace
}  // namespace zelvo
