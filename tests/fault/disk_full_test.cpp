// A library on a small file system of its own (a tmpfs mounted by the test,
// which needs root; skipped with a note otherwise) that fills up: the import
// keeps the pictures it finished, fails the rest with the disk's text and
// leaves no partial file; a board document that cannot be written leaves the
// last good one and answers an error.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <random>

#include "commands/imports/content_hash.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "main/registrars.h"
#include "media/fixtures.h"
#include "store/app_state.h"
#include "store/setup.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

class DiskFull : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-diskfull-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    mnt = root / "small";
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=4m") != 0)
      GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno)
                   << "); run as root to test a full disk";
    mounted = true;
    auto made = setup_app_in(mnt / "data");
    ASSERT_TRUE(made.ok()) << made.error().text;
    state = *made;
    slot.set(state);
    services.state = &slot;
    services.runtime = &runtime;
    register_all_commands(table);
  }
  void TearDown() override {
    state.reset();
    slot.set(nullptr);
    if (mounted) ::umount2(mnt.c_str(), MNT_DETACH);
    fs::remove_all(root);
  }

  Answer call(const char* cmd, Json args) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    Call c{cmd, std::move(args)};
    c.seq = ++seq;
    EXPECT_TRUE(invoke_handler(table, services, std::move(c), [p](Answer a) { p->set_value(std::move(a)); }));
    return f.get();
  }

  // Fills what is left of the small file system; answers the filler's path.
  fs::path fill_up() {
    const fs::path filler = mnt / "filler";
    std::ofstream out(filler, std::ios::binary);
    std::string block(64 * 1024, 'f');
    while (out.write(block.data(), std::streamsize(block.size()))) out.flush();
    return filler;
  }

  // Every row has its original (the bytes imported) and thumbnail, every file
  // its row, and nothing hidden is left.
  void expect_library_whole() {
    auto db = lock_db(*state);
    ASSERT_TRUE(db.ok());
    std::set<std::string> files;
    auto st = db->conn().prepare("SELECT id, ext, thumb_ext, size_bytes, hash FROM items");
    while (*st->step()) {
      const std::string orig = "originals/" + st->get_text(0) + "." + st->get_text(1);
      files.insert(orig);
      files.insert("thumbs/" + st->get_text(0) + "." + st->get_text(2));
      std::ifstream in(db->library_dir() / orig, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(content_hash({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), st->get_text(4))
          << orig;
    }
    for (const char* sub : {ORIGINALS_DIR, THUMBS_DIR})
      for (const auto& e : fs::directory_iterator(db->library_dir() / sub)) {
        const std::string name = std::string(sub) + "/" + e.path().filename().string();
        EXPECT_TRUE(files.count(name)) << "file without a row or left over: " << name;
      }
  }

  fs::path root, mnt;
  bool mounted = false;
  std::shared_ptr<AppState> state;
  StateSlot slot;
  Runtime runtime;
  Services services;
  CommandTable table;
  std::uint64_t seq = 0;
};

TEST_F(DiskFull, AnImportKeepsWhatItFinishedAndFailsTheRestWithTheDisksText) {
  // Noise does not compress: each picture is about 400 KB, its thumbnail
  // about as much again, so the 4 MiB fill up after a few.
  const fs::path pics = root / "pics";
  fs::create_directories(pics);
  std::mt19937 rng(5);
  constexpr int COUNT = 10;
  for (int i = 0; i < COUNT; ++i) {
    fixtures::Bytes px(360 * 360 * 3);
    for (auto& b : px) b = std::uint8_t(rng());
    auto bytes = fixtures::save(fixtures::image(px, 360, 360, 3), ".png");
    std::ofstream(pics / ("p" + std::to_string(i) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  auto answer = call("import_paths", {{"paths", {pics.string()}}});
  ASSERT_TRUE(answer.ok()) << answer.error().text;
  const Json& result = *answer;
  EXPECT_GT(result["added"].size(), 0u);
  ASSERT_GT(result["failed"].size(), 0u) << "the file system never filled up";
  EXPECT_EQ(result["added"].size() + result["failed"].size(), std::size_t(COUNT));
  for (const auto& f : result["failed"]) {
    const std::string text = f;
    EXPECT_TRUE(text.ends_with(": No space left on device (os error 28)") ||
                text.ends_with(": database or disk is full"))
        << text;
  }
  expect_library_whole();

  // The library goes on: what was added lists, and room made lets the rest in.
  auto listed = call("list_items", {{"query", {{"view", "all"}}}});
  ASSERT_TRUE(listed.ok()) << listed.error().text;
  EXPECT_EQ(listed->size(), result["added"].size());
  std::vector<std::string> ids;
  for (const auto& item : result["added"]) ids.push_back(item["id"]);
  ASSERT_TRUE(call("trash_items", {{"ids", ids}}).ok());
  auto deleted = call("delete_forever", {{"ids", ids}});
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(*deleted, Json(ids.size()));
  auto again = call("import_paths", {{"paths", {(pics / "p9.png").string()}}});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)["added"].size(), 1u) << again->dump();
  expect_library_whole();
}

TEST_F(DiskFull, ABoardDocumentThatCannotBeWrittenLeavesTheLastGoodOne) {
  auto board = call("create_board", {{"name", "Wall"}});
  ASSERT_TRUE(board.ok());
  const std::string good = "[{\"type\":\"note\",\"text\":\"kept\"}]";
  ASSERT_TRUE(call("save_board_doc", {{"id", *board}, {"doc", good}}).ok());

  const fs::path filler = fill_up();
  const std::string big = "[\"" + std::string(1024 * 1024, 'x') + "\"]";
  auto refused = call("save_board_doc", {{"id", *board}, {"doc", big}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "database or disk is full");
  auto read = call("board_doc", {{"id", *board}});
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(*read, good);

  // With room again the next save goes through.
  fs::remove(filler);
  ASSERT_TRUE(call("save_board_doc", {{"id", *board}, {"doc", big}}).ok());
  EXPECT_EQ(*call("board_doc", {{"id", *board}}), big);
}

}  // namespace
}  // namespace zelvo
