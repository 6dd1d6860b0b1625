// Damaged files of a library: a database cut short or written over, a
// registry cut in half, a thumbnail missing or not a picture, an original
// deleted behind the program's back. Each gives a clear error, the rest of
// the library keeps working, and nothing is written over the damaged file.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "core/command_table.h"
#include "core/runtime.h"
#include "main/registrars.h"
#include "media/fixtures.h"
#include "store/app_state.h"
#include "store/library_db.h"
#include "store/picture_server.h"
#include "store/registry.h"
#include "store/setup.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Damaged : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-damaged-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    data = root / "data";
    register_all_commands(table);
    services.runtime = &runtime;
    ASSERT_TRUE(start().ok());
    // Three saves imported the real way, one of them on a board.
    for (int i = 0; i < 3; ++i) {
      fixtures::Bytes px(std::size_t(40) * 30 * 3, std::uint8_t(40 * i + 10));
      auto bytes = fixtures::save(fixtures::image(px, 40, 30, 3), ".png");
      std::ofstream(root / ("p" + std::to_string(i) + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto result = ok("import_paths", {{"paths", {root.string()}}});
    ASSERT_EQ(result["added"].size(), 3u) << result.dump();
    for (const auto& item : result["added"]) ids.push_back(item["id"]);
    library = data / "Library";
  }
  void TearDown() override {
    stop();
    fs::remove_all(root);
  }

  Result<std::shared_ptr<AppState>> start() {
    auto made = setup_app_in(data);
    if (made) slot.set(*made);
    services.state = &slot;
    return made;
  }
  void stop() { slot.set(nullptr); }

  Answer call(const char* cmd, Json args = Json::object()) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    Call c{cmd, std::move(args)};
    c.seq = ++seq;
    EXPECT_TRUE(invoke_handler(table, services, std::move(c), [p](Answer a) { p->set_value(std::move(a)); }));
    return f.get();
  }
  Json ok(const char* cmd, Json args = Json::object()) {
    auto a = call(cmd, std::move(args));
    EXPECT_TRUE(a.ok()) << cmd << ": " << a.error().text;
    return a.ok() ? *a : Json();
  }

  fs::path root, data, library;
  std::vector<std::string> ids;
  StateSlot slot;
  Runtime runtime;
  Services services;
  CommandTable table;
  std::uint64_t seq = 0;
};

// The database written over or cut short: the start goes on in another
// library, which the page is told of with the database's own text, and the
// file keeps the bytes it had.
TEST_F(Damaged, ADatabaseWrittenOverOrCutShortIsLeftAsItIsWhileAnotherLibraryOpens) {
  stop();
  const std::string registry = read_bytes(data / REGISTRY_FILE);
  const fs::path db = library / DB_FILE;
  // Fold the log into the file, so the file alone holds the library.
  {
    auto conn = db::Connection::open(db);
    ASSERT_TRUE(conn->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
  }
  const std::string whole = read_bytes(db);
  ASSERT_GT(whole.size(), 4096u * 3);

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"written over", std::string(whole.size(), '\x5a')},
      {"header written over", std::string(100, '\0') + whole.substr(100)},
      {"cut to its first page", whole.substr(0, 4096)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(library / (std::string(DB_FILE) + "-wal"));
    fs::remove(library / (std::string(DB_FILE) + "-shm"));
    std::ofstream(db, std::ios::binary | std::ios::trunc).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    // The damaged library is the current one at each start, and the only
    // one: the library the start before made in its place goes, or this
    // start would list it again and open it.
    std::ofstream(data / REGISTRY_FILE, std::ios::binary | std::ios::trunc) << registry;
    fs::remove_all(data / "Libraries");
    auto started = start();
    ASSERT_TRUE(started.ok()) << started.error().text;
    const Json unopened = ok("unopened_library");
    auto listed = call("list_items", {{"query", {{"view", "all"}}}});
    if (unopened.is_null()) {
      // Opened on what is left: reading the saves answers the database's text.
      ASSERT_FALSE(listed.ok()) << "a damaged database listed " << listed->dump();
      EXPECT_EQ(listed.error().text, "database disk image is malformed");
    } else {
      EXPECT_EQ(unopened["name"], "Library");
      EXPECT_TRUE(unopened["error"] == "file is not a database" || unopened["error"] == "database disk image is malformed")
          << unopened.dump();
      // A new empty library is open, and listed beside the damaged one.
      ASSERT_TRUE(listed.ok()) << listed.error().text;
      EXPECT_EQ(listed->size(), 0u) << listed->dump();
      EXPECT_NE(current_library_dir(**started), library);
      Json names = Json::array();
      for (const auto& l : ok("list_libraries")) names.push_back(l["name"]);
      EXPECT_EQ(names, Json::parse(R"(["Library", "Library 2"])"));
    }
    stop();
    EXPECT_EQ(read_bytes(db), c.bytes);
    // The pictures are untouched.
    for (const auto& id : ids) EXPECT_TRUE(fs::exists(library / ORIGINALS_DIR / (id + ".png")));
  }
}

// The registry cut in half: kept aside byte for byte, the default in use, the
// library's saves still there.
TEST_F(Damaged, ARegistryCutInHalfIsSetAsideAndTheLibraryStillOpens) {
  stop();
  const std::string whole = read_bytes(data / REGISTRY_FILE);
  const std::string half = whole.substr(0, whole.size() / 2);
  std::ofstream(data / REGISTRY_FILE, std::ios::binary | std::ios::trunc) << half;
  ASSERT_TRUE(start().ok());
  bool kept = false;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().starts_with("libraries.json.broken-")) kept = read_bytes(e.path()) == half;
  EXPECT_TRUE(kept);
  EXPECT_TRUE(parse_registry(read_bytes(data / REGISTRY_FILE)).ok());
  EXPECT_EQ(ok("list_items", {{"query", {{"view", "all"}}}}).size(), 3u);
}

// A thumbnail missing or not a picture, an original deleted: the picture
// server answers 404 for what is gone, the list and the other saves work, and
// deleting the damaged save still works.
TEST_F(Damaged, MissingOrBrokenPictureFilesLeaveTheRestWorking) {
  fs::remove(library / THUMBS_DIR / (ids[0] + ".jpg"));
  std::ofstream(library / THUMBS_DIR / (ids[1] + ".jpg"), std::ios::trunc) << "not a picture";
  fs::remove(library / ORIGINALS_DIR / (ids[2] + ".png"));

  EXPECT_EQ(media_scheme_handler(slot, "thumb/" + ids[0] + ".jpg").status, 404);
  EXPECT_EQ(media_scheme_handler(slot, "orig/" + ids[2] + ".png").status, 404);
  EXPECT_EQ(media_scheme_handler(slot, "orig/" + ids[0] + ".png").status, 200);
  EXPECT_EQ(ok("list_items", {{"query", {{"view", "all"}}}}).size(), 3u);
  EXPECT_TRUE(ok("get_item", {{"id", ids[2]}}).is_object());

  // A start over these files (the palette refresh reads thumbnails) goes through.
  stop();
  ASSERT_TRUE(start().ok());
  // Only saves in the Trash are deleted for good.
  ok("trash_items", {{"ids", ids}});
  EXPECT_EQ(ok("delete_forever", {{"ids", ids}}), 3);
  EXPECT_EQ(ok("list_items", {{"query", {{"view", "all"}}}}).size(), 0u);
}

}  // namespace
}  // namespace zelvo
