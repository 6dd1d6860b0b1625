/*
 * Tests the library registry: its JSON text form, the parser's refusals, loading from a data
 * folder with repair, setting aside of files it cannot use, listing again of library folders found
 * on disk, and saving. RegistryFolder gives each test a fresh folder under /tmp and removes it
 * afterwards. set_aside_files finds the renamed copies that load_registry leaves of broken
 * registries. Load tests write a registry file or none, then compare the LoadedRegistry's
 * registry, save flag and set_aside path. Save tests check that a failed save leaves the earlier
 * file as it was and nothing beside it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "store/library_db.h"
#include "store/registry.h"
#include "store/unlisted_libraries.h"
#include "support/child_process.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary, so comparisons cover every byte, line breaks included.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates any earlier content, so each case starts from exactly the given text.
void write_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class RegistryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's path afterwards.
    char pattern[] = "/tmp/zelvo-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Matches only the name prefix, since the suffix after broken- is not fixed. The exact path is
  // compared with loaded.set_aside instead.
  std::vector<fs::path> set_aside_files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with("libraries.json.broken-")) out.push_back(e.path());
    return out;
  }
  fs::path dir;
};

TEST(RegistryText, IsIndentedWithKeysInOrderAndNoFinalLineBreak) {
  EXPECT_EQ(registry_json_text(default_registry()),
            "{\n  \"current\": \"default\",\n  \"libraries\": [\n    {\n      \"id\": \"default\",\n"
            "      \"name\": \"Library\",\n      \"dir\": \"Library\"\n    }\n  ]\n}");
  // Non-ASCII text and an escaped quote in a name must survive the round trip from registry to
  // text and back.
  Registry two{"b", {{"a", "Äpfel \"x\"", "Library"}, {"b", "B", "Libraries/b"}}};
  auto back = parse_registry(registry_json_text(two));
  ASSERT_TRUE(back.ok()) << back.error().text;
  EXPECT_EQ(*back, two);
}

TEST(RegistryParse, RefusesEveryBadShape) {
  // Refused: empty or non-JSON text, a non-object, a missing or wrongly typed field, a repeated
  // key at either level, text after the object, and a byte that is not valid UTF-8.
  const char* bad[] = {
      "",
      "not json",
      "[]",
      R"({"libraries": []})",
      R"({"current": "a"})",
      R"({"current": 1, "libraries": []})",
      R"({"current": "a", "libraries": {}})",
      R"({"current": "a", "libraries": [{"id": "a", "name": "A"}]})",
      R"({"current": "a", "libraries": [{"id": 5, "name": "A", "dir": "Library"}]})",
      R"({"current": "a", "current": "b", "libraries": []})",
      R"({"current": "a", "libraries": [{"id": "a", "id": "b", "name": "A", "dir": "L"}]})",
      R"({"current": "a", "libraries": []} trailing)",
      "{\"current\": \"a\xff\", \"libraries\": []}",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_registry(text).ok()) << text;

  // Unknown keys, nested or not, at the top or in an entry, are ignored rather than refused.
  auto extra = parse_registry(R"({"x": [1, {"y": 2}], "current": "a", "libraries": [{"id": "a", "name": "A",
      "dir": "Library", "colour": "red"}]})");
  ASSERT_TRUE(extra.ok()) << extra.error().text;
  EXPECT_EQ(extra->libraries.at(0).dir, "Library");
}

struct LoadCase {
  const char* name;
  // set_aside below says whether the load must rename this file aside.
  std::optional<std::string> file;  // nullopt: no file
  Registry expected;
  bool set_aside;
};

TEST_F(RegistryFolder, LoadRepairsAndSetsAsideWhatItCannotUse) {
  const Registry two{"b", {{"a", "A", "Library"}, {"b", "B", "Libraries/b"}}};
  const std::string two_text = registry_json_text(two);
  const LoadCase cases[] = {
      {"missing", std::nullopt, default_registry(), false},
      {"good", two_text, two, false},
      {"empty list", R"({"current": "a", "libraries": []})", default_registry(), false},
      {"unknown current", R"({"current": "zz", "libraries": [{"id": "a", "name": "A", "dir": "Library"}]})",
       Registry{"a", {{"a", "A", "Library"}}}, false},
      {"not json", "{\"current\": \"b\", \"libra", default_registry(), true},
      {"empty file", "", default_registry(), true},
      {"wrong type", R"({"current": "a", "libraries": [{"id": "a", "name": 3, "dir": "Library"}]})",
       default_registry(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is emptied and remade for each case, so files set aside in an earlier case are
    // not counted.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // With nullopt no file is written, which loads as the default and sets nothing aside.
    if (c.file) write_text(dir / "libraries.json", *c.file);
    LoadedRegistry loaded = load_registry(dir);
    EXPECT_EQ(loaded.registry, c.expected);
    // save is true in every case here, even for a good file read back unchanged.
    EXPECT_TRUE(loaded.save);
    auto aside = set_aside_files();
    if (c.set_aside) {
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(aside[0], loaded.set_aside);
      EXPECT_EQ(read_text(aside[0]), *c.file);  // the broken file is kept byte for byte
      // The broken file is moved, not copied, so nothing remains under the registry's name.
      EXPECT_FALSE(fs::exists(dir / "libraries.json"));
    } else {
      EXPECT_TRUE(aside.empty());
      EXPECT_TRUE(loaded.set_aside.empty());
    }
  }
}

TEST_F(RegistryFolder, AnUnreadableFileIsSetAsideNotOverwritten) {
  // A folder in the registry's place cannot be read as a file.
  fs::create_directories(dir / "libraries.json" / "inside");
  LoadedRegistry loaded = load_registry(dir);
  EXPECT_EQ(loaded.registry, default_registry());
  ASSERT_FALSE(loaded.set_aside.empty());
  EXPECT_TRUE(fs::exists(loaded.set_aside / "inside"));
}

// A workspace's folder put back from the Trash (or one whose list was lost)
// is listed again under the name it carries, its folder's name as its id; a
// folder that holds no database, or that is not one of ours, is not.
TEST_F(RegistryFolder, FoldersNoEntryNamesThatHoldADatabaseAreListedAgain) {
  struct Case {
    const char* what;
    std::string folder;                    // under the data folder
    const char* database;                  // file made in it, nullptr for none
    std::optional<std::string> name_file;  // its workspace-name.json
    std::optional<std::string> listed_as;  // nullopt: not listed again
  } cases[] = {
      {"put back with its name", "Libraries/11111111-1111-4111-8111-111111111111", DB_FILE,
       R"({"name": " Trip \u2764 "})", "Trip \u2764"},
      {"no name file", "Libraries/22222222-2222-4222-8222-222222222222", DB_FILE, std::nullopt,
       RESTORED_WORKSPACE_NAME},
      {"a name file cut short", "Libraries/33333333-3333-4333-8333-333333333333", DB_FILE, R"({"name": "Tr)",
       RESTORED_WORKSPACE_NAME},
      {"a blank name", "Libraries/44444444-4444-4444-8444-444444444444", DB_FILE, R"({"name": "  "})",
       RESTORED_WORKSPACE_NAME},
      {"a legacy database", "Libraries/55555555-5555-4555-8555-555555555555", LEGACY_DB_FILE,
       R"({"name": "Old"})", "Old"},
      // Listed, so the user sees it and can switch to it (which reports why
      // it cannot be opened) or delete it, rather than losing it unseen.
      {"a database that cannot be opened", "Libraries/66666666-6666-4666-8666-666666666666", "damaged",
       R"({"name": "Damaged"})", "Damaged"},
      {"no database: a making cut short", "Libraries/77777777-7777-4777-8777-777777777777", nullptr, std::nullopt,
       std::nullopt},
      {"not a library id", "Libraries/Trip copy", DB_FILE, R"({"name": "Copy"})", std::nullopt},
      {"the first library put back", "Library", DB_FILE, R"({"name": "Home"})", "Home"},
  };
  // The one library already listed, under Libraries/<id>. Its folder must not be listed a second
  // time.
  const std::string listed_id = "99999999-9999-4999-8999-999999999999";
  const Registry before{listed_id, {{listed_id, "Work", "Libraries/" + listed_id}}};
  Registry expected = before;
  for (const auto& c : cases) {
    // Every case folder gets an originals folder, so only the database and the folder's name
    // decide whether it is listed.
    fs::create_directories(dir / c.folder / "originals");
    // 8192 bytes of Z under the usual database name: a file that exists but cannot be opened as a
    // database.
    if (c.database && std::string_view(c.database) == "damaged")
      write_text(dir / c.folder / DB_FILE, std::string(8192, 'Z'));
    else if (c.database)
      ASSERT_TRUE(db::Connection::open(dir / c.folder / c.database).ok()) << c.what;
    if (c.name_file) write_text(dir / c.folder / WORKSPACE_NAME_FILE, *c.name_file);
  }
  // The Library folder comes back under the id default, before the Libraries/ folders, which
  // follow in table order.
  expected.libraries.push_back({"default", "Home", "Library"});
  for (const auto& c : cases) {
    if (c.listed_as && c.folder != "Library")
      expected.libraries.push_back({c.folder.substr(std::string("Libraries/").size()), *c.listed_as, c.folder});
  }
  // The listed library's folder holds a real database, so only its registry entry keeps it from
  // being listed twice.
  fs::create_directories(dir / "Libraries" / listed_id);
  ASSERT_TRUE(db::Connection::open(dir / "Libraries" / listed_id / DB_FILE).ok());
  // A link to a library is not one of its folders.
  fs::create_directory_symlink(dir / "Libraries" / listed_id,
                               dir / "Libraries" / "88888888-8888-4888-8888-888888888888");
  // Saved first, so the load starts from a registry that names only that one library.
  ASSERT_TRUE(save_registry(before, dir).ok());

  LoadedRegistry loaded = load_registry(dir);
  // Compared as text, so a mismatch shows both whole registries in the failure.
  EXPECT_EQ(registry_json_text(loaded.registry), registry_json_text(expected));
  EXPECT_TRUE(loaded.save);

  // Once listed they stay listed once; the legacy database is not renamed by being found.
  ASSERT_TRUE(save_registry(loaded.registry, dir).ok());
  EXPECT_EQ(registry_json_text(load_registry(dir).registry), registry_json_text(expected));
  EXPECT_TRUE(fs::exists(dir / "Libraries/55555555-5555-4555-8555-555555555555" / LEGACY_DB_FILE));
}

TEST_F(RegistryFolder, SaveReplacesTheFileAndLeavesItWhenWritingFails) {
  const Registry reg{"a", {{"a", "A", "Library"}}};
  ASSERT_TRUE(save_registry(reg, dir).ok());
  // A successful save writes exactly the text form and leaves no temporary file behind.
  EXPECT_EQ(read_text(dir / "libraries.json"), registry_json_text(reg));
  EXPECT_FALSE(fs::exists(dir / "libraries.json.tmp"));

  // The temporary file cannot be made: the registry on disk stays as it was.
  fs::create_directories(dir / "libraries.json.tmp");
  // A directory stands where the temporary file must go, so the save fails and its error text
  // carries the OS error number.
  auto failed = save_registry(default_registry(), dir);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().text.find("(os error 21)"), std::string::npos) << failed.error().text;
  EXPECT_EQ(read_text(dir / "libraries.json"), registry_json_text(reg));

  // A data folder that does not exist fails with the OS message and number alone.
  auto missing = save_registry(reg, dir / "nowhere");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

TEST_F(RegistryFolder, ASaveThatFailsPartWayLeavesTheRegistryAndNothingBeside) {
  const Registry reg{"a", {{"a", "A", "Library"}}};
  ASSERT_TRUE(save_registry(reg, dir).ok());
  Registry longer = reg;
  // 200 entries make the new text far longer than 16 bytes, so the write must be cut short.
  for (int n = 0; n < 200; ++n) longer.libraries.push_back(new_library_entry("Library " + std::to_string(n)));
  // The disk fills after 16 bytes of the new list.
  const std::string text = testing::in_child({.file_size_limit = 16}, [&] {
    auto saved = save_registry(longer, dir);
    return saved.ok() ? std::string("saved") : saved.error().text;
  });
  // A write past the size limit fails with the file-too-large error, and the registry keeps its
  // earlier text.
  EXPECT_EQ(text, "File too large (os error 27)");
  EXPECT_EQ(read_text(dir / "libraries.json"), registry_json_text(reg));
  // Only the registry itself is left in the folder: no temporary or set-aside file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"libraries.json"});
}

}  // namespace
}  // namespace zelvo
