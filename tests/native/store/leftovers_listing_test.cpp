// The sweep of leftovers on a disk whose folder listing fails part-way (a
// failing USB or network disk): the standard library's listing is made to fail
// by a readdir of this program's own, which the shared library calls instead
// of the system's.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "store/leftovers.h"
#include "store/library_db.h"
#include "support/temp_library.h"

namespace {

// Entries still listed before the one listing call that fails; negative: none fails.
int g_entries_before_failure = -1;

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  using Readdir = dirent* (*)(DIR*);
  static const auto real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
  if (g_entries_before_failure == 0) {
    g_entries_before_failure = -1;
    errno = EIO;
    return nullptr;
  }
  if (g_entries_before_failure > 0) --g_entries_before_failure;
  return real(dir);
}

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testing::TempLibrary;

TEST(LeftoversListing, AListingThatFailsPartWayEndsThatFolderAndTheSweepGoesOn) {
  TempLibrary lib;
  const fs::path dir = lib.library_dir();
  const fs::path orig = originals_dir(dir), thumbs = thumbs_dir(dir);
  for (int i = 0; i < 6; ++i)
    std::ofstream(writing_name(orig / ("0c3b9a52-111" + std::to_string(i) + "-4222-8333-444455556666.png"))) << "x";
  const fs::path thumb = writing_name(thumbs / "0c3b9a52-2222-4222-8333-444455556666.jpg");
  std::ofstream(thumb) << "x";

  auto db = lock_db(*lib.state);
  ASSERT_TRUE(db.ok());
  // "." and ".." and two of the six files are listed, then the disk fails.
  g_entries_before_failure = 4;
  Result<SweepCounts> swept = err("not run");
  EXPECT_NO_THROW(swept = sweep_library_leftovers(db->conn(), dir));
  EXPECT_EQ(g_entries_before_failure, -1) << "the listing never failed";
  ASSERT_TRUE(swept.ok()) << swept.error().text;
  // What could be listed of the originals was swept, and all of the thumbnails.
  EXPECT_GE(swept->removed, 2);
  EXPECT_LT(swept->removed, 7);
  EXPECT_FALSE(fs::exists(thumb));

  // The next sweep, on a sound disk, finishes the originals.
  auto again = sweep_library_leftovers(db->conn(), dir);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(swept->removed + again->removed, 7);
  EXPECT_TRUE(fs::is_empty(orig));
}

}  // namespace
}  // namespace zelvo
