// The sweep of leftovers on a disk whose folder listing fails part-way (a
// failing USB or network disk).
#include <gtest/gtest.h>

#include <fstream>

#include "store/leftovers.h"
#include "store/library_db.h"
#include "support/failing_listing.h"
#include "support/temp_library.h"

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
  testing::fail_listing_after(4);
  Result<SweepCounts> swept = err("not run");
  EXPECT_NO_THROW(swept = sweep_library_leftovers(db->conn(), dir));
  EXPECT_FALSE(testing::listing_failure_pending()) << "the listing never failed";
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
