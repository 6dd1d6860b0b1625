/*
 * Tests the workspace commands by calling their handlers straight from a CommandTable against a
 * temporary data folder, with XDG_DATA_HOME pointed inside it so deleted workspaces land in a
 * private Trash. Each test drives the commands through the fixture's run, ok and fails helpers,
 * then checks the registry twice, as saved in libraries.json and as held in the app state, along
 * with the open database's folder and generation and the folders on disk. Several tests run a
 * command in a child process with a file-size limit that kills it part way through its writes,
 * then check that what the cut-short run left can still be listed, opened or restored. Others race
 * switches and listings on threads to check that every view agrees afterwards and that nothing
 * deadlocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "commands/workspaces/workspaces_trash.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "platform/opener.h"
#include "store/leftovers.h"
#include "store/library_db.h"
#include "store/registry.h"
#include "store/setup.h"
#include "support/child_process.h"
#include "support/cut_short.h"
#include "support/temp_library.h"

namespace zelvo {
// Fills the table with the workspace commands. SetUp calls it, so each test starts from the
// registered set that the first test counts.
void register_workspace_commands(CommandTable& table);

namespace {

namespace fs = std::filesystem;
using testing::TempLibrary;

// Reads a file whole, as bytes. Tests use it to compare registry text exactly and to read Trash
// info files.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Stands in for the desktop opener: it records each path it is asked to open and reports success.
// URIs and reveals are accepted and ignored.
class RecordingOpener : public platform::Opener {
 public:
  Status open_path(const fs::path& path) override {
    opened.push_back(path);
    return ok_status();
  }
  Status open_uri(std::string_view) override { return ok_status(); }
  Status reveal(const fs::path&) override { return ok_status(); }
  std::vector<fs::path> opened;
};

class WorkspacesTest : public ::testing::Test {
 protected:
  // The workspace commands are registered without a runtime, so run_on below calls their handlers
  // directly on the test's thread.
  void SetUp() override {
    register_workspace_commands(table);
    lib.services.opener = &opener;
    // The Trash is looked up under XDG_DATA_HOME. Overwriting it here keeps every move to the
    // Trash inside the temporary root, where the tests read xdg/Trash.
    xdg = lib.root() / "xdg";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  }

  // Runs a command against this fixture's own app state.
  Answer run(const std::string& cmd, Json args = Json::object()) { return run_on(lib.state, cmd, std::move(args)); }
  // On the state of another start in the same folder.
  Answer run_on(const std::shared_ptr<AppState>& state, const std::string& cmd, Json args = Json::object()) {
    // Builds the context by hand and calls the handler directly on the calling thread, with no
    // main loop involved. Passing the state of another setup_app_in lets a test act as a second
    // start of the app in the same data folder.
    Call call{cmd, std::move(args)};
    const CommandSpec* spec = table.find(cmd);
    EXPECT_NE(spec, nullptr) << cmd;
    CommandContext ctx{call, Args(cmd, call.args, false), state, lib.services};
    return spec->handler(ctx);
  }
  // Returns the answer's JSON. On failure it records the error text and returns a null Json, so
  // the test can go on and report further mismatches.
  Json ok(const std::string& cmd, Json args = Json::object()) {
    Answer a = run(cmd, std::move(args));
    EXPECT_TRUE(a.ok()) << cmd << ": " << (a.ok() ? "" : a.error().text);
    return a.ok() ? *a : Json();
  }
  // Returns the error text, or an empty string after recording a failure when the command
  // unexpectedly succeeded.
  std::string fails(const std::string& cmd, Json args = Json::object()) {
    Answer a = run(cmd, std::move(args));
    EXPECT_FALSE(a.ok()) << cmd;
    return a.ok() ? "" : a.error().text;
  }
  // Parses libraries.json as a later start would load it.
  Registry file_registry() { return *parse_registry(read_text(lib.data_dir() / "libraries.json")); }
  // Copies the in-memory registry under its lock. Tests compare this copy with file_registry to
  // check that a command kept the file and memory in step.
  Registry state_registry() { return **lock_registry(*lib.state); }

  TempLibrary lib;
  CommandTable table;
  RecordingOpener opener;
  fs::path xdg;
};

// Every workspace command must run as a task that needs state. The exact count means a command
// added to the registration also has to be added to this list.
TEST_F(WorkspacesTest, AllEightCommandsAreRegisteredAsStateTasks) {
  for (const char* name : {"create_library", "list_libraries", "switch_library", "rename_library", "delete_library",
                           "library_stats", "reveal_library", "unopened_library"}) {
    const CommandSpec* spec = table.find(name);
    ASSERT_NE(spec, nullptr) << name;
    EXPECT_EQ(spec->runs, Runs::Task);
    EXPECT_EQ(spec->needs_state, NeedsState::Yes);
  }
  EXPECT_EQ(table.size(), 8u);
}

TEST_F(WorkspacesTest, TheLibraryTheStartCouldNotOpenIsToldToThePage) {
  // Until a start records a library it could not open, the answer is JSON null.
  EXPECT_EQ(ok("unopened_library"), Json(nullptr));
  lib.state->unopened_at_start = UnopenedLibrary{"Trips <b>", "file is not a database"};
  // Name and error reach the page as plain JSON strings. "<b>" passes through unescaped, because
  // the page is left to treat it as text.
  EXPECT_EQ(ok("unopened_library").dump(), R"({"name":"Trips <b>","error":"file is not a database"})");
}

TEST_F(WorkspacesTest, CreateTrimsTheNameAndPreparesTheFolder) {
  // A name that is blank once trimmed is refused by the handler itself. A missing key is refused
  // earlier, by the argument reader, with that reader's own longer message.
  EXPECT_EQ(fails("create_library", {{"name", " \t "}}), "name is required");
  EXPECT_EQ(fails("create_library", Json::object()),
            "invalid args `name` for command `create_library`: command create_library missing required key name");
  Json id = ok("create_library", {{"name", "  Work things "}});
  ASSERT_TRUE(id.is_string());
  std::string text = id.get<std::string>();
  // Checks the shape of a random UUID: 36 characters in the 8-4-4-4-12 layout, with the version
  // digit '4' at index 14.
  EXPECT_EQ(text.size(), 36u);
  EXPECT_EQ(text[14], '4');
  const fs::path folder = lib.data_dir() / "Libraries" / text;
  // The workspace folder is named by the id under Libraries and is created complete, with both
  // picture folders and the database.
  for (const char* f : {"originals", "thumbs", "fyx.sqlite"}) EXPECT_TRUE(fs::exists(folder / f)) << f;

  Registry reg = file_registry();
  // The new entry is appended after the default one. The current workspace stays "default":
  // creating a workspace never switches to it.
  ASSERT_EQ(reg.libraries.size(), 2u);
  EXPECT_EQ(reg.libraries[1], (LibEntry{text, "Work things", "Libraries/" + text}));
  EXPECT_EQ(reg.current, "default");
  EXPECT_EQ(state_registry(), reg);

  Json list = ok("list_libraries");
  ASSERT_EQ(list.size(), 2u);
  // The literal goes through parse and dump so that only its spacing is normalised; the key order
  // must still match the answer's.
  EXPECT_EQ(list[1].dump(), Json::parse(R"({"id": ")" + text +
                                        R"(", "name": "Work things", "count": 0, "covers": [], "current": false})")
                                .dump());
}

TEST_F(WorkspacesTest, ListCountsLiveSavesAndNamesTheNewestCovers) {
  for (int i = 0; i < 5; ++i)
    lib.insert_item({.id = "s" + std::to_string(i), .thumb_ext = i == 3 ? "png" : "jpg", .created_at = 100 + i});
  // A trashed save that is the newest of all, which must appear neither in the count nor in the
  // covers.
  lib.insert_item({.id = "trashed", .created_at = 999, .deleted_at = 1000});
  std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  // Put a save into the other library's database directly.
  {
    // Writes straight into the other workspace's database with its own connection. The block
    // closes that connection before the listing reads the file.
    auto conn = db::Connection::open(lib.data_dir() / "Libraries" / other / "fyx.sqlite");
    ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                           "VALUES ('o1', 'png', 1, 1, 1, 'h', 5)")
                    .ok());
  }
  Json list = ok("list_libraries");
  ASSERT_EQ(list.size(), 2u);
  // Count 5 leaves out the trashed save. Covers are the three newest live saves, newest first,
  // each id joined to its thumbnail extension: s4.jpg, then s3.png, then s2.jpg.
  EXPECT_EQ(list[0].dump(), R"({"id":"default","name":"Library","count":5,"covers":["s4.jpg","s3.png","s2.jpg"],)"
                            R"("current":true})");
  EXPECT_EQ(list[1]["count"], 1);
  // The row was inserted with ext 'png' but its cover is "o1.jpg": the cover name takes the
  // thumbnail extension, which this INSERT leaves at the column's default.
  EXPECT_EQ(list[1]["covers"], Json::parse(R"(["o1.jpg"])"));
}

TEST_F(WorkspacesTest, AMissingOrBrokenOtherLibraryListsEmptyAndSwitchingRecreatesIt) {
  std::string other = ok("create_library", {{"name", "Gone"}}).get<std::string>();
  const fs::path folder = lib.data_dir() / "Libraries" / other;
  fs::remove_all(folder);
  Json list = ok("list_libraries");
  EXPECT_EQ(list[1]["count"], 0);
  EXPECT_EQ(list[1]["covers"], Json::array());
  // A folder missing from disk lists as empty, and listing only reads; it never creates the
  // database.
  EXPECT_FALSE(fs::exists(folder / "fyx.sqlite"));  // listing does not create databases

  fs::create_directories(folder);
  // 4096 bytes that are not a database. Listing must still answer count 0 for it rather than fail
  // the whole list.
  std::ofstream(folder / "fyx.sqlite") << std::string(4096, 'x');
  EXPECT_EQ(ok("list_libraries")[1]["count"], 0);
  fs::remove_all(folder);

  // The folder is gone again, and the switch rebuilds it complete: the database and the picture
  // folders.
  EXPECT_EQ(ok("switch_library", {{"id", other}}), Json(nullptr));
  EXPECT_TRUE(fs::exists(folder / "fyx.sqlite"));
  EXPECT_TRUE(fs::is_directory(folder / "thumbs"));
}

TEST_F(WorkspacesTest, SwitchMovesEverythingToTheOtherLibraryTogether) {
  lib.insert_item({.id = "in-default"});
  std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  const fs::path folder = lib.data_dir() / "Libraries" / other;

  // An id the registry does not hold is refused before anything moves.
  EXPECT_EQ(fails("switch_library", {{"id", "nope"}}), "library not found");
  EXPECT_EQ(ok("switch_library", {{"id", other}}), Json(nullptr));

  EXPECT_EQ(file_registry().current, other);
  EXPECT_EQ(state_registry().current, other);
  // The registry in the file, the registry in memory, the current folder and the open database all
  // name the same workspace after the switch.
  EXPECT_EQ(current_library_dir(*lib.state), folder);
  {
    auto db = lock_db(*lib.state);
    EXPECT_EQ(db->library_dir(), folder);
    // The generation starts at 0 and goes up on each reopen, so 1 here means exactly one database
    // swap happened.
    EXPECT_EQ(db->generation(), 1u);
    auto q = db->conn().prepare("SELECT count(*) FROM items");
    ASSERT_TRUE(*q->step());
    // The new workspace's database opens empty; the save in default stays behind.
    EXPECT_EQ(q->get_int(0), 0);
  }
  Json list = ok("list_libraries");
  EXPECT_EQ(list[0]["current"], false);
  // The workspace that was left still counts its save, read from its own database.
  EXPECT_EQ(list[0]["count"], 1);
  EXPECT_EQ(list[1]["current"], true);

  // Switching to the current library reopens it.
  EXPECT_EQ(ok("switch_library", {{"id", other}}), Json(nullptr));
  // Switching to the workspace already open still reopens its database, which takes the generation
  // from 1 to 2.
  EXPECT_EQ((*lock_db(*lib.state)).generation(), 2u);
}

// Hidden files of an import in flight must survive a switch to the library
// that is open; another library's leftovers are swept when it is opened.
TEST_F(WorkspacesTest, ASwitchSweepsOnlyALibraryNoImportIsWriting) {
  // Two hidden files under writing names: one in the open workspace, as an import in flight leaves
  // it, and one in the other workspace, as a killed run leaves it.
  const std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  const fs::path own = lib.data_dir() / "Library";
  const fs::path in_flight = writing_name(originals_dir(own) / "0c3b9a52-1111-4222-8333-444455556666.png");
  const fs::path killed =
      writing_name(thumbs_dir(lib.data_dir() / "Libraries" / other) / "0c3b9a52-2222-4222-8333-444455556666.jpg");
  std::ofstream(in_flight) << "being written";
  std::ofstream(killed) << "left by a killed run";

  struct Step {
    const char* what;
    std::string to;
    bool in_flight_stays;
    bool killed_stays;
  } steps[] = {
      {"the open library is reopened without a sweep", "default", true, true},
      {"another library is swept, the one left is not", other, true, false},
      {"the first library is swept when it is opened again", "default", false, false},
  };
  // The steps run in order, each from the state the previous one left. Reopening default sweeps
  // nothing; opening other sweeps only other's leftover; reopening default after that sweeps
  // default's own file.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(ok("switch_library", {{"id", s.to}}), Json(nullptr));
    EXPECT_EQ(fs::exists(in_flight), s.in_flight_stays);
    EXPECT_EQ(fs::exists(killed), s.killed_stays);
  }
}

TEST_F(WorkspacesTest, ASwitchWhoseRegistrySaveFailsChangesNothing) {
  std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  const std::string before = read_text(lib.data_dir() / "libraries.json");
  // With a directory standing where the registry's temporary file goes, every registry save fails
  // when it writes.
  fs::create_directories(lib.data_dir() / "libraries.json.tmp");  // the save cannot write its file

  std::string error = fails("switch_library", {{"id", other}});
  // The OS error text is passed through unchanged as the command's answer.
  EXPECT_EQ(error, "Is a directory (os error 21)");
  EXPECT_EQ(read_text(lib.data_dir() / "libraries.json"), before);
  EXPECT_EQ(state_registry().current, "default");
  EXPECT_EQ(current_library_dir(*lib.state), lib.data_dir() / "Library");
  auto db = lock_db(*lib.state);
  // Generation 0 shows the database was never reopened: the switch fails before it touches the
  // database, and file, memory and folder all still name default.
  EXPECT_EQ(db->generation(), 0u);
  EXPECT_EQ(db->library_dir(), lib.data_dir() / "Library");
}

// A change the registry file could not take is not made at all: the page
// shows the failure, so the list it reads next must not show the change.
TEST_F(WorkspacesTest, ACreateRenameOrDeleteWhoseRegistrySaveFailsChangesNothing) {
  const std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  const fs::path folder = lib.data_dir() / "Libraries" / other;
  const Registry before = file_registry();
  // Makes every registry save fail, for each of the three changes below.
  fs::create_directories(lib.data_dir() / "libraries.json.tmp");  // the save cannot write its file

  struct Case {
    const char* cmd;
    Json args;
  } cases[] = {
      {"create_library", {{"name", "New"}}},
      {"rename_library", {{"id", other}, {"name", "Renamed"}}},
      {"delete_library", {{"id", other}}},
  };
  // For each change, the refused save must leave both registries, the listed names, the folders
  // under Libraries and the Trash exactly as they were before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    EXPECT_EQ(fails(c.cmd, c.args), "Is a directory (os error 21)");
    EXPECT_EQ(file_registry(), before);
    EXPECT_EQ(state_registry(), before);
    Json names = Json::array();
    for (const auto& l : ok("list_libraries")) names.push_back(l["name"]);
    EXPECT_EQ(names, Json::parse(R"(["Library", "Other"])"));
    // No folder was made for the workspace not created, and none went to the Trash.
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(lib.data_dir() / "Libraries")) folders.push_back(e.path());
    // Only the existing workspace's folder remains. A create whose registry save failed left no
    // folder behind, and a delete that failed moved nothing.
    EXPECT_EQ(folders, std::vector<fs::path>{folder});
    EXPECT_TRUE(fs::exists(folder / "fyx.sqlite"));
    EXPECT_FALSE(fs::exists(xdg / "Trash" / "files" / "zelvo workspace \u2013 Other"));
    EXPECT_FALSE(fs::exists(xdg / "Trash" / "info" / "zelvo workspace \u2013 Other.trashinfo"));
  }
}

// A create cut short (a close, a crash) at any write leaves no folder among
// the workspaces that the list does not name: nothing would ever show it or
// remove it. A workspace it leaves listed opens, its folder made or finished.
TEST_F(WorkspacesTest, ACreateCutShortLeavesNoFolderTheListDoesNotName) {
  const fs::path libraries = lib.data_dir() / "Libraries";
  const Registry before = state_registry();
  int cut = 0;
  // The helper supplies file-size limits around the writes that adding a library makes. Each limit
  // kills one child run of create at a different write.
  for (const rlim_t limit : testing::limits_around_adding_a_library(before)) {
    SCOPED_TRACE("writes cut at " + std::to_string(limit) + " bytes");
    // The child's answer comes back as text: "created" when the run finished, the error otherwise,
    // or the way the child ended when the limit killed it.
    const std::string ended = testing::in_child({.file_size_limit = limit, .killed_at_limit = true}, [&] {
      Answer a = run("create_library", {{"name", "Fresh"}});
      return a.ok() ? std::string("created") : a.error().text;
    });
    // A run that did not finish must have been killed by the limit, not have failed for some other
    // reason. cut counts these runs.
    if (ended != "created") {
      EXPECT_EQ(ended, "the child ended with status 25");
      ++cut;
    }

    const Registry listed = file_registry();
    // Whatever registry the child left on disk, no folder under Libraries may be missing from it.
    EXPECT_EQ(testing::unlisted_library_folders(lib.data_dir(), listed), std::vector<std::string>{});
    for (const auto& entry : listed.libraries) {
      if (entry.id == DEFAULT_LIBRARY_ID) continue;
      const fs::path folder = library_folder(lib.data_dir(), entry);
      // Each listed workspace must still open, even one whose folder the child left half made.
      ASSERT_TRUE(create_library_dirs(folder).ok());
      auto opened = open_library_database(folder);
      EXPECT_TRUE(opened.ok()) << opened.error().text;
    }

    // The next case starts from the one workspace again, whatever the child left.
    fs::remove_all(libraries);
    ASSERT_TRUE(save_registry(before, lib.data_dir()).ok());
  }
  // Shows that at least one limit actually interrupted a write; otherwise the loop would prove
  // nothing.
  EXPECT_GT(cut, 0) << "no write was cut";

  // A folder that cannot be made takes its workspace off the list again.
  std::ofstream(libraries) << "not a folder";
  EXPECT_EQ(fails("create_library", {{"name", "Fresh"}}), "Not a directory (os error 20)");
  EXPECT_EQ(file_registry(), before);
  EXPECT_EQ(state_registry(), before);
}

// Two switches at once end on one library everywhere, whichever came last;
// the database busy meanwhile (its lock held here) lets them overlap.
TEST_F(WorkspacesTest, TwoSwitchesAtOnceLeaveRegistryDatabaseAndFolderOnTheSameLibrary) {
  const std::string a = ok("create_library", {{"name", "A"}}).get<std::string>();
  const std::string b = ok("create_library", {{"name", "B"}}).get<std::string>();
  // Polls the in-memory registry every 2 ms until it names id or the limit passes. It returns
  // quietly on timeout.
  auto wait_for_current = [&](const std::string& id, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (state_registry().current != id && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  // Eight rounds, alternating which of the two workspaces is asked for first.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const std::string first = round % 2 ? b : a, second = round % 2 ? a : b;
    std::future<Answer> one, two;
    {
      // Holding the database lock keeps each switch from finishing its database step, so the
      // second switch can start while the first is still waiting.
      auto busy = lock_db(*lib.state);
      ASSERT_TRUE(busy.ok());
      one = std::async(std::launch::async, [&, first] { return run("switch_library", {{"id", first}}); });
      // The second switch starts only after the first has written its workspace into the registry.
      wait_for_current(first, std::chrono::seconds(10));
      two = std::async(std::launch::async, [&, second] { return run("switch_library", {{"id", second}}); });
      // Until the second switch has named its library too, or it waits for the first.
      wait_for_current(second, std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(one.get().ok());
    ASSERT_TRUE(two.get().ok());
    const Registry reg = state_registry();
    // Whichever switch finished last, the registry file, the memory copy, the current folder and
    // the open database must all name one workspace.
    EXPECT_EQ(file_registry().current, reg.current);
    const fs::path folder = library_folder(lib.data_dir(), *reg.find(reg.current));
    EXPECT_EQ(current_library_dir(*lib.state), folder);
    EXPECT_EQ((*lock_db(*lib.state)).library_dir(), folder);
  }
}

TEST_F(WorkspacesTest, TheLibraryWhoseDatabaseIsOpenIsNeverDeleted) {
  const std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  // A registry that names another library than the one open (as a switch
  // half done left it) does not make the open one deletable.
  (*lock_registry(*lib.state))->current = other;
  // The refusal goes by the database that is open, not by the registry's current entry, so the
  // open workspace's files stay in place.
  EXPECT_EQ(fails("delete_library", {{"id", "default"}}), "switch to another library before deleting this one");
  EXPECT_TRUE(fs::exists(lib.data_dir() / "Library" / "fyx.sqlite"));
  EXPECT_EQ(state_registry().libraries.size(), 2u);
}

TEST_F(WorkspacesTest, RenameTrimsAndSaves) {
  // As with create, a blank trimmed name is refused, and so is an unknown id.
  EXPECT_EQ(fails("rename_library", {{"id", "default"}, {"name", "  "}}), "name is required");
  EXPECT_EQ(fails("rename_library", {{"id", "nope"}, {"name", "x"}}), "library not found");
  EXPECT_EQ(ok("rename_library", {{"id", "default"}, {"name", " Home "}}), Json(nullptr));
  EXPECT_EQ(file_registry().libraries[0].name, "Home");
  // Renaming changes only the name. The folder the entry points to stays "Library".
  EXPECT_EQ(file_registry().libraries[0].dir, "Library");
  EXPECT_EQ(ok("list_libraries")[0]["name"], "Home");
}

// Two workspaces of one name read alike wherever one is picked: a new one or
// a rename may not take a name another has, letter case aside.
TEST_F(WorkspacesTest, ANameAnotherWorkspaceHasIsRefused) {
  const std::string thousand = ok("create_library", {{"name", "Thousand"}}).get<std::string>();
  const std::string elan = ok("create_library", {{"name", "\u00c9lan"}}).get<std::string>();
  const Registry before = file_registry();
  const struct {
    const char* cmd;
    std::string id;
    const char* name;
    const char* refusal;
  } refused[] = {
      {"create_library", "", "Thousand", "a library called \u201cThousand\u201d already exists"},
      {"create_library", "", "  thousand ", "a library called \u201cthousand\u201d already exists"},
      {"create_library", "", "LIBRARY", "a library called \u201cLIBRARY\u201d already exists"},
      {"create_library", "", "\u00e9LAN", "a library called \u201c\u00e9LAN\u201d already exists"},
      {"rename_library", "default", "THOUSAND", "a library called \u201cTHOUSAND\u201d already exists"},
      {"rename_library", thousand, " \u00e9lan", "a library called \u201c\u00e9lan\u201d already exists"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.name);
    Json args = {{"name", c.name}};
    // create_library takes no id, so the cases that have none leave the key out.
    if (!c.id.empty()) args["id"] = c.id;
    EXPECT_EQ(fails(c.cmd, args), c.refusal);
    EXPECT_EQ(file_registry(), before);
    EXPECT_EQ(state_registry(), before);
  }
  EXPECT_EQ(ok("list_libraries").size(), 3u);
  // No folder is made for a refused one.
  EXPECT_EQ(std::distance(fs::directory_iterator(lib.data_dir() / "Libraries"), fs::directory_iterator()), 2);

  // Its own name, or the same in another case, is no other workspace's.
  EXPECT_EQ(ok("rename_library", {{"id", thousand}, {"name", "Thousand"}}), Json(nullptr));
  // A rename that differs from the workspace's own name only in case is allowed, and the new case
  // is what gets stored.
  EXPECT_EQ(ok("rename_library", {{"id", elan}, {"name", "\u00c9LAN"}}), Json(nullptr));
  EXPECT_EQ(ok("rename_library", {{"id", "default"}, {"name", "library"}}), Json(nullptr));
  EXPECT_EQ(file_registry().find(elan)->name, "\u00c9LAN");
  EXPECT_EQ(file_registry().find("default")->name, "library");
  // A name given up is free again.
  EXPECT_EQ(ok("rename_library", {{"id", thousand}, {"name", "Hundred"}}), Json(nullptr));
  // Once "Thousand" was renamed away, the same name in any case can be used again.
  EXPECT_TRUE(ok("create_library", {{"name", "thousand"}}).is_string());
}

// A list written before names were kept apart may hold two alike: it loads
// whole, and each of the pair can still be renamed, also to its own name.
TEST_F(WorkspacesTest, AListThatAlreadyHoldsAlikeNamesStillLoads) {
  const std::string a = ok("create_library", {{"name", "Thousand"}}).get<std::string>();
  const std::string b = ok("create_library", {{"name", "Spare"}}).get<std::string>();
  {
    auto registry = lock_registry(*lib.state);
    ASSERT_TRUE(registry.ok());
    (*registry)->find(b)->name = "thousand";
    ASSERT_TRUE(save_registry(**registry, lib.data_dir()).ok());
  }
  // A fresh start loads that list without refusing it, and keeps the order and both spellings.
  auto started = setup_app_in(lib.data_dir());
  ASSERT_TRUE(started.ok()) << started.error().text;
  Answer listed = run_on(*started, "list_libraries");
  ASSERT_TRUE(listed.ok()) << listed.error().text;
  std::vector<std::string> names;
  for (const auto& l : *listed) names.push_back(l["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Library", "Thousand", "thousand"}));
  // a's rename passes even though b's "thousand" matches "THOUSAND": a rename alike to the
  // workspace's own name is not counted as a clash.
  EXPECT_TRUE(run_on(*started, "rename_library", {{"id", a}, {"name", "THOUSAND"}}).ok());
  const Answer again = run_on(*started, "create_library", {{"name", "Thousand"}});
  ASSERT_FALSE(again.ok());
  // A new workspace is still refused against the alike names.
  EXPECT_EQ(again.error().text, "a library called \u201cThousand\u201d already exists");
  EXPECT_TRUE(run_on(*started, "rename_library", {{"id", b}, {"name", "Other"}}).ok());
  EXPECT_EQ((**lock_registry(**started)).find(b)->name, "Other");
}

TEST_F(WorkspacesTest, DeleteMovesTheFolderIntoTheTrashWithItsInfo) {
  // Default is the open workspace, so deleting it is refused; an unknown id is refused too.
  EXPECT_EQ(fails("delete_library", {{"id", "default"}}), "switch to another library before deleting this one");
  EXPECT_EQ(fails("delete_library", {{"id", "nope"}}), "library not found");
  EXPECT_EQ(file_registry().libraries.size(), 1u);

  // A second workspace of the name is made once the first has gone.
  std::string a = ok("create_library", {{"name", "Trips/2024"}}).get<std::string>();
  // A name of only dots is not used as the trashed folder's name. The name it gets instead is
  // checked below.
  std::string dots = ok("create_library", {{"name", "..."}}).get<std::string>();
  std::ofstream(lib.data_dir() / "Libraries" / a / "originals" / "x.jpg") << "kept";

  const fs::path files = xdg / "Trash" / "files";
  const fs::path info = xdg / "Trash" / "info";
  // The Trash folders do not exist yet. The first delete has to create them.
  EXPECT_FALSE(fs::exists(xdg / "Trash"));
  EXPECT_EQ(ok("delete_library", {{"id", a}}), Json(nullptr));
  // A second workspace of the same name goes to the Trash as well. Its entry takes " 2" after the
  // first one's name.
  std::string b = ok("create_library", {{"name", "Trips/2024"}}).get<std::string>();
  for (const auto& id : {b, dots}) EXPECT_EQ(ok("delete_library", {{"id", id}}), Json(nullptr));

  const std::string first = "zelvo workspace \u2013 Trips-2024";
  // The whole folder moves, so a file added to it arrives with it.
  EXPECT_EQ(read_text(files / first / "originals" / "x.jpg"), "kept");
  EXPECT_TRUE(fs::exists(files / (first + " 2") / "fyx.sqlite"));
  EXPECT_TRUE(fs::exists(files / "zelvo workspace \u2013 image"));
  EXPECT_FALSE(fs::exists(lib.data_dir() / "Libraries" / a));

  std::string trashinfo = read_text(info / (first + ".trashinfo"));
  // The info file follows the freedesktop Trash format: a "[Trash Info]" header, the original
  // absolute path and a deletion date.
  EXPECT_TRUE(trashinfo.starts_with("[Trash Info]\nPath=")) << trashinfo;
  EXPECT_NE(trashinfo.find("Path=" + (lib.data_dir() / "Libraries" / a).string() + "\n"), std::string::npos)
      << trashinfo;
  EXPECT_NE(trashinfo.find("\nDeletionDate=20"), std::string::npos);
  EXPECT_TRUE(fs::exists(info / (first + " 2.trashinfo")));

  Registry reg = file_registry();
  ASSERT_EQ(reg.libraries.size(), 1u);
  EXPECT_EQ(reg.libraries[0].id, "default");
}

TEST_F(WorkspacesTest, DeleteWithAMissingFolderOnlyDropsTheEntry) {
  std::string a = ok("create_library", {{"name", "Gone"}}).get<std::string>();
  fs::remove_all(lib.data_dir() / "Libraries" / a);
  // With no folder to move, only the registry entry goes, and nothing is written to the Trash.
  EXPECT_EQ(ok("delete_library", {{"id", a}}), Json(nullptr));
  EXPECT_EQ(file_registry().libraries.size(), 1u);
  EXPECT_FALSE(fs::exists(xdg / "Trash" / "files" / "zelvo workspace \u2013 Gone"));
}

TEST_F(WorkspacesTest, AFailedMoveToTheTrashKeepsTheLibrary) {
  std::string a = ok("create_library", {{"name", "Keep"}}).get<std::string>();
  fs::create_directories(xdg / "Trash");
  // A regular file at Trash/files makes the folder move fail after the Trash folder itself exists.
  std::ofstream(xdg / "Trash" / "files") << "a file where the folder should be";
  std::string error = fails("delete_library", {{"id", a}});
  EXPECT_EQ(error, "could not move the library to Trash: Not a directory (os error 20)");
  EXPECT_TRUE(fs::exists(lib.data_dir() / "Libraries" / a / "fyx.sqlite"));
  EXPECT_EQ(file_registry().libraries.size(), 2u);
  EXPECT_EQ(state_registry().libraries.size(), 2u);
  // The failed move leaves the library listed with its folder, and leaves no info file behind in
  // the info folder.
  EXPECT_TRUE(fs::is_empty(xdg / "Trash" / "info"));

  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  ::unsetenv("HOME");
  // With neither XDG_DATA_HOME nor HOME set, the Trash cannot be found and the delete is refused.
  // HOME is put back only if it was set before.
  EXPECT_EQ(fails("delete_library", {{"id", a}}), "HOME is not set");
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(file_registry().libraries.size(), 2u);
}

// A move killed while it writes the info file (a close, a crash) leaves no
// part of one under a name the desktop's Trash reads, and the folder where it
// was; the next move writes a whole one under the first name.
TEST_F(WorkspacesTest, AMoveToTheTrashKilledPartWayLeavesNoHalfInfoFile) {
  const fs::path folder = lib.root() / "Going";
  fs::create_directories(folder);
  const fs::path trash = xdg / "Trash";
  // An 8-byte limit kills the child while it writes the info file.
  const std::string ended = testing::in_child({.file_size_limit = 8, .killed_at_limit = true}, [&] {
    auto moved = move_to_trash(folder, trash, "Going");
    return moved ? moved->string() : moved.error().text;
  });
  EXPECT_EQ(ended, "the child ended with status 25");
  // Any part of an info file left behind has a hidden name, starting with '.', which the desktop's
  // Trash does not read. The folder has not moved.
  for (const auto& e : fs::directory_iterator(trash / "info")) EXPECT_EQ(e.path().filename().string().front(), '.') << e.path();
  EXPECT_TRUE(fs::exists(folder));

  // The hidden leftover does not take the first name: the next move gets the name without a " 2"
  // suffix.
  auto moved = move_to_trash(folder, trash, "Going");
  ASSERT_TRUE(moved.ok()) << moved.error().text;
  const std::string name = std::string(TRASHED_WORKSPACE_PREFIX) + "Going";
  EXPECT_EQ(*moved, trash / "files" / name);
  const std::string info = read_text(trash / "info" / (name + ".trashinfo"));
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
}

// A delete cut short (a close, a crash) at any write leaves the workspace
// where the user can get it back: still listed with its folder in place, or
// its folder in the Trash with a whole info file, from where the desktop puts
// it back where the list looks for it. Never unlisted with its folder still
// among the workspaces, where nothing shows it and no Trash holds it.
TEST_F(WorkspacesTest, ADeleteCutShortLeavesTheWorkspaceListedOrInTheTrash) {
  // Data under a folder as deep as a user's own, so the Trash's info file,
  // which names it, is longer than the list of workspaces.
  const fs::path home = lib.root() / "home" / "alexandra-marie" / ".local" / "share";
  fs::create_directories(home);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string saved_tmpdir = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", home.c_str(), 1);
  TempLibrary deep;
  if (tmpdir) ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  else ::unsetenv("TMPDIR");
  // Runs a handler against the deep library's state, as run does for the fixture's own state.
  auto run_deep = [&](const std::string& cmd, Json args) {
    Call call{cmd, std::move(args)};
    CommandContext ctx{call, Args(cmd, call.args, false), deep.state, deep.services};
    return table.find(cmd)->handler(ctx);
  };
  const fs::path trash = xdg / "Trash";
  // From a cut in the list's own save to cuts in each write after it.
  const std::size_t list_size = registry_json_text(**lock_registry(*deep.state)).size();
  int cut = 0;
  // The limits run from 8 bytes below the registry's size to 160 above it, in steps of 8. For a
  // 300-byte registry that is 292, 300, and so on up to 460: 22 runs.
  for (rlim_t limit = list_size - 8; limit <= list_size + 160; limit += 8) {
    SCOPED_TRACE("writes cut at " + std::to_string(limit) + " bytes");
    // Each run names its workspace by the limit, so trashed folders from earlier runs never take
    // its name.
    const std::string name = "Going " + std::to_string(limit);
    const Answer made = run_deep("create_library", {{"name", name}});
    ASSERT_TRUE(made.ok()) << made.error().text;
    const std::string id = made->get<std::string>();
    const fs::path folder = deep.data_dir() / "Libraries" / id;
    const std::string ended = testing::in_child({.file_size_limit = limit, .killed_at_limit = true}, [&] {
      Answer a = run_deep("delete_library", {{"id", id}});
      return a.ok() ? std::string("deleted") : a.error().text;
    });
    if (ended != "deleted") {
      EXPECT_EQ(ended, "the child ended with status 25");
      ++cut;
    }

    const bool in_list = parse_registry(read_text(deep.data_dir() / "libraries.json"))->find(id) != nullptr;
    const bool in_place = fs::exists(folder / "fyx.sqlite");
    const std::string trashed_name = std::string(TRASHED_WORKSPACE_PREFIX) + name;
    const fs::path info_file = trash / "info" / (trashed_name + ".trashinfo");
    const bool in_trash = fs::exists(trash / "files" / trashed_name / "fyx.sqlite") && fs::exists(info_file) &&
                          read_text(info_file).find("Path=" + folder.string() + "\n") != std::string::npos;
    // Either outcome is acceptable: still listed with its database in place, or in the Trash with
    // an info file whose Path names the folder it came from.
    EXPECT_TRUE((in_list && in_place) || in_trash)
        << "listed " << in_list << ", folder in place " << in_place << ", in the Trash " << in_trash;

    // The next case starts from one workspace again, whatever the child left.
    fs::remove_all(folder);
    auto registry = lock_registry(*deep.state);
    ASSERT_TRUE(registry.ok());
    std::erase_if((*registry)->libraries, [&](const LibEntry& e) { return e.id == id; });
    ASSERT_TRUE(save_registry(**registry, deep.data_dir()).ok());
  }
  EXPECT_GT(cut, 0) << "no write was cut";
}

// Puts a trashed folder back as the desktop's Trash does: renamed to the path
// its info file names, then the info file removed.
void put_back_as_the_desktop_does(const fs::path& trash, const std::string& name) {
  const fs::path info = trash / "info" / (name + ".trashinfo");
  const std::string text = read_text(info);
  // The text after "\nPath=" up to the end of that line is the percent-encoded original path.
  const std::size_t at = text.find("\nPath=") + 6;
  const std::string encoded = text.substr(at, text.find('\n', at) - at);
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // Turns each "%" followed by two hex digits back into one byte: "%20" becomes a space. All
    // other characters are copied as they are.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      path += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  // Moves the folder back to its original path, then drops the info file, as a restore from the
  // desktop's Trash does.
  fs::rename(trash / "files" / name, path);
  fs::remove(info);
}

// "Moved to Trash" invites a restore from the desktop's Trash: the folder
// comes back where it was, and the next start lists the workspace again under
// its name and id, with its saves.
TEST_F(WorkspacesTest, AWorkspacePutBackFromTheTrashIsListedAgainAtTheNextStart) {
  const std::string trip = ok("create_library", {{"name", "Trip"}}).get<std::string>();
  const std::string work = ok("create_library", {{"name", "Work"}}).get<std::string>();
  {
    auto conn = db::Connection::open(lib.data_dir() / "Libraries" / trip / "fyx.sqlite");
    ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                           "VALUES ('beach', 'png', 1, 1, 1, 'h', 5)")
                    .ok());
  }
  // Default is renamed first so that its trashed folder carries "Home", the name expected back.
  EXPECT_EQ(ok("rename_library", {{"id", "default"}, {"name", "Home"}}), Json(nullptr));
  EXPECT_EQ(ok("switch_library", {{"id", work}}), Json(nullptr));
  EXPECT_EQ(ok("delete_library", {{"id", trip}}), Json(nullptr));
  // The switch to work made it the open workspace, so both trip and default can be deleted,
  // leaving work as the only listed workspace.
  EXPECT_EQ(ok("delete_library", {{"id", "default"}}), Json(nullptr));
  ASSERT_EQ(file_registry().libraries.size(), 1u);
  for (const char* name : {"Trip", "Home"})
    put_back_as_the_desktop_does(xdg / "Trash", std::string(TRASHED_WORKSPACE_PREFIX) + name);
  ASSERT_TRUE(fs::exists(lib.data_dir() / "Libraries" / trip / "fyx.sqlite"));

  // Two starts: the first finds the returned folders and lists them again, and the second must
  // load the same list as saved.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto started = setup_app_in(lib.data_dir());
    ASSERT_TRUE(started.ok()) << started.error().text;
    const Registry reg = **lock_registry(**started);
    // At each start the registry file holds exactly the text of the loaded registry, so the
    // rediscovered entries are written back.
    EXPECT_EQ(read_text(lib.data_dir() / "libraries.json"), registry_json_text(reg));
    ASSERT_EQ(reg.libraries.size(), 3u);
    EXPECT_EQ(reg.current, work);
    EXPECT_NE(std::ranges::find(reg.libraries, LibEntry{trip, "Trip", "Libraries/" + trip}), reg.libraries.end());
    // The entries come back with their id, the name they had when deleted, and their folder, while
    // the current workspace stays work.
    EXPECT_NE(std::ranges::find(reg.libraries, LibEntry{"default", "Home", "Library"}), reg.libraries.end());

    Answer listed = run_on(*started, "list_libraries");
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    const auto trip_item = std::ranges::find_if(*listed, [&](const Json& item) { return item["id"] == trip; });
    ASSERT_NE(trip_item, listed->end());
    // The restored database still holds its save.
    EXPECT_EQ((*trip_item)["count"], 1);
    Answer switched = run_on(*started, "switch_library", {{"id", trip}});
    ASSERT_TRUE(switched.ok()) << switched.error().text;
    {
      auto db = lock_db(**started);
      auto q = db->conn().prepare("SELECT id FROM items");
      ASSERT_TRUE(*q->step());
      EXPECT_EQ(q->get_text(0), "beach");
    }
    // The name the folder carried is not counted as the workspace's own bytes.
    Answer stats = run_on(*started, "library_stats");
    ASSERT_TRUE(stats.ok()) << stats.error().text;
    std::int64_t own = 0;
    for (const auto& e : fs::recursive_directory_iterator(lib.data_dir() / "Libraries" / trip))
      if (e.is_regular_file() && e.path().filename() != "workspace-name.json") own += e.file_size();
    // The total counts every regular file in the folder except workspace-name.json.
    EXPECT_EQ((*stats)["total"], own);
    Answer back = run_on(*started, "switch_library", {{"id", work}});
    ASSERT_TRUE(back.ok()) << back.error().text;
  }
}

TEST_F(WorkspacesTest, LongWideNamesStillFitTheTrash) {
  std::string name;
  // 100 copies of a 3-byte sequence make a 300-byte name, longer than the usual 255-byte limit on
  // a file name.
  for (int i = 0; i < 100; ++i) name += "\xe6\xbc\xa2";
  std::string a = ok("create_library", {{"name", name}}).get<std::string>();
  EXPECT_EQ(ok("delete_library", {{"id", a}}), Json(nullptr));
  std::string b = ok("create_library", {{"name", name}}).get<std::string>();
  EXPECT_EQ(ok("delete_library", {{"id", b}}), Json(nullptr));
  int moved = 0;
  for (const auto& e : fs::directory_iterator(xdg / "Trash" / "files")) {
    ++moved;
    // Each trashed name is cut so that adding ".trashinfo", 10 bytes, still fits within 255. This
    // holds even for the second name, which carries a suffix.
    EXPECT_LE(e.path().filename().string().size() + 10, 255u);
  }
  EXPECT_EQ(moved, 2);
}

TEST_F(WorkspacesTest, StatsCountTheFoldersWithoutFollowingLinks) {
  Json empty = ok("library_stats");
  EXPECT_EQ(empty["images"], 0);
  EXPECT_EQ(empty["thumbs"], 0);
  // An empty library still has a nonzero total, from its database files.
  EXPECT_GT(empty["total"].get<std::int64_t>(), 0);  // the database files
  EXPECT_EQ(empty["path"], (lib.data_dir() / "Library").string());
  std::vector<std::string> keys;
  for (auto it = empty.begin(); it != empty.end(); ++it) keys.push_back(it.key());
  // The answer keeps its keys in this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"images", "thumbs", "total", "path"}));

  lib.write_original("a.jpg", std::string(1000, 'a'));
  lib.write_thumb("a.jpg", std::string(300, 'b'));
  fs::create_directories(lib.library_dir() / "originals" / "sub");
  // The 50 bytes in a subfolder count toward images: 1000 + 50 = 1050.
  std::ofstream(lib.library_dir() / "originals" / "sub" / "b.png") << std::string(50, 'c');
  std::ofstream(lib.root() / "big") << std::string(100000, 'x');
  // A symbolic link to a 100000-byte file.
  fs::create_symlink(lib.root() / "big", lib.library_dir() / "thumbs" / "link.jpg");
  Json stats = ok("library_stats");
  EXPECT_EQ(stats["images"], 1050);
  std::int64_t link_size = static_cast<std::int64_t>((lib.root() / "big").string().size());
  // The link counts as its own size, the length of the target path it stores, not the file it
  // points to.
  EXPECT_EQ(stats["thumbs"], 300 + link_size);
  std::int64_t db_files = 0;
  for (const char* f : {"fyx.sqlite", "fyx.sqlite-wal", "fyx.sqlite-shm"})
    if (fs::exists(lib.library_dir() / f)) db_files += static_cast<std::int64_t>(fs::file_size(lib.library_dir() / f));
  // total is images plus thumbs plus whichever of the database, WAL and shared-memory files exist.
  EXPECT_EQ(stats["total"], 1050 + 300 + link_size + db_files);
}

TEST_F(WorkspacesTest, RevealOpensTheCurrentFolder) {
  // Reveal asks the opener once, for the current workspace's folder.
  EXPECT_EQ(ok("reveal_library"), Json(nullptr));
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], lib.data_dir() / "Library");
}

TEST_F(WorkspacesTest, AfterATaskFailsInsideTheDbLockTheLibraryCommandsAnswerPoisoned) {
  // A task that takes the database lock and then throws, leaving the lock poisoned.
  table.add({"fails_inside", Runs::Task, NeedsState::Yes, [](CommandContext& c) -> Answer {
               auto db = ZELVO_TRY(lock_db(*c.state));
               throw std::runtime_error("unexpected");
             }});
  Runtime runtime;
  lib.services.runtime = &runtime;
  std::promise<Answer> done;
  // Runs the task through the runtime; its answer arrives through the callback, and the promise
  // waits for it.
  ASSERT_TRUE(invoke_handler(table, lib.services, Call{"fails_inside", Json::object()},
                             [&](Answer a) { done.set_value(std::move(a)); }));
  Answer failed = done.get_future().get();
  ASSERT_FALSE(failed.ok());

  // Listing needs the database lock, so it answers with the poisoned-lock error.
  EXPECT_EQ(fails("list_libraries"), "poisoned lock: another task failed inside");
  // Creating still works while the lock is poisoned.
  std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  // The switch fails on the poisoned lock and puts the registry back, in the file and in the
  // current folder.
  EXPECT_EQ(fails("switch_library", {{"id", other}}), "poisoned lock: another task failed inside");
  // The failed switch put the registry back as it was.
  EXPECT_EQ(file_registry().current, "default");
  EXPECT_EQ(current_library_dir(*lib.state), lib.data_dir() / "Library");
  // Stats still answers while the database lock is poisoned.
  EXPECT_TRUE(run("library_stats").ok());
}

TEST_F(WorkspacesTest, ListingAndSwitchingAtOnceNeverDeadlock) {
  std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  // Forty listings run on one thread while another thread switches.
  auto lister = std::async(std::launch::async, [&] {
    for (int i = 0; i < 40; ++i)
      if (!run("list_libraries").ok()) return false;
    return true;
  });
  auto switcher = std::async(std::launch::async, [&] {
    // Twenty switches alternate, starting with other. The last, with i = 19, goes back to default,
    // which the checks at the end expect.
    for (int i = 0; i < 20; ++i)
      if (!run("switch_library", {{"id", i % 2 ? "default" : other}}).ok()) return false;
    return true;
  });
  // Sixty seconds is the limit for each thread; a thread still running after that means the two
  // deadlocked.
  ASSERT_EQ(lister.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(switcher.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(lister.get());
  EXPECT_TRUE(switcher.get());
  EXPECT_EQ(state_registry().current, "default");
  EXPECT_EQ(current_library_dir(*lib.state), lib.data_dir() / "Library");
}

}  // namespace
}  // namespace zelvo
