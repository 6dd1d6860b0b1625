#include "store/leftovers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/library_db.h"
#include "store/registry.h"
#include "store/setup.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testing::TempLibrary;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(Leftovers, HiddenNamesSitBesideTheFile) {
  EXPECT_EQ(writing_name("/lib/originals/abc.png"), fs::path("/lib/originals/.abc.png.tmp"));
  EXPECT_EQ(deleting_name("/lib/thumbs/abc.jpg"), fs::path("/lib/thumbs/.abc.jpg.gone"));
}

// What a killed run can leave, and what opening the library makes of it.
TEST(Leftovers, OpeningALibraryFinishesOrUndoesWhatAKilledRunLeft) {
  TempLibrary lib;
  const std::string with_row = lib.insert_item({.ext = "png"});
  const std::string deleting_with_row = lib.insert_item({.ext = "jpg"});
  const std::string kept_both = lib.insert_item({.ext = "gif"});
  const fs::path dir = lib.library_dir();
  const fs::path orig = originals_dir(dir), thumbs = thumbs_dir(dir);

  struct Case {
    fs::path left;         // the hidden file the killed run left
    fs::path after;        // where its bytes are after the open (empty: gone)
  } cases[] = {
      // committed import killed before its rename: put in place
      {writing_name(orig / (with_row + ".png")), orig / (with_row + ".png")},
      {writing_name(thumbs / (with_row + ".jpg")), thumbs / (with_row + ".jpg")},
      // import killed before its row: removed
      {writing_name(orig / "0c3b9a52-1111-4222-8333-444455556666.png"), {}},
      // deletion killed before its row went: put back
      {deleting_name(orig / (deleting_with_row + ".jpg")), orig / (deleting_with_row + ".jpg")},
      // deletion killed after its row went: removed
      {deleting_name(thumbs / "0c3b9a52-7777-4222-8333-444455556666.jpg"), {}},
  };
  for (const auto& c : cases) write_text(c.left, "bytes of " + c.left.filename().string());
  // A written file whose own name is there already leaves that one alone.
  write_text(orig / (kept_both + ".gif"), "placed");
  write_text(writing_name(orig / (kept_both + ".gif")), "stale");
  // Hidden files that are not ours stay.
  write_text(orig / ".DS_Store", "x");
  write_text(thumbs / ".keep", "y");

  auto conn = open_library_database(dir);
  ASSERT_TRUE(conn.ok()) << conn.error().text;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.left.string());
    EXPECT_FALSE(fs::exists(c.left));
    if (!c.after.empty()) {
      EXPECT_EQ(read_text(c.after), "bytes of " + c.left.filename().string());
    }
  }
  EXPECT_EQ(read_text(orig / (kept_both + ".gif")), "placed");
  EXPECT_FALSE(fs::exists(writing_name(orig / (kept_both + ".gif"))));
  EXPECT_TRUE(fs::exists(orig / ".DS_Store"));
  EXPECT_TRUE(fs::exists(thumbs / ".keep"));

  // Counted, and a second open finds nothing more to do.
  auto again = sweep_library_leftovers(*conn, dir);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->placed + again->restored + again->removed, 0);
}

TEST(Leftovers, StartUpRemovesTheRegistrysTemporaryFileAndKeepsTheRegistry) {
  TempLibrary lib;
  const std::string registry = read_text(lib.data_dir() / REGISTRY_FILE);
  write_text(lib.data_dir() / REGISTRY_TMP_FILE, "{\"current\": \"half");
  auto again = setup_app_in(lib.data_dir());
  ASSERT_TRUE(again.ok()) << again.error().text;
  EXPECT_FALSE(fs::exists(lib.data_dir() / REGISTRY_TMP_FILE));
  EXPECT_EQ(read_text(lib.data_dir() / REGISTRY_FILE), registry);
}

}  // namespace
}  // namespace zelvo
