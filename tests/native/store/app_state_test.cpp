#include <gtest/gtest.h>

#include <stdexcept>

#include "store/app_state.h"
#include "store/picture_server.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

using testing::TempLibrary;

// A task that fails while holding the lock, the way a command handler would.
void fail_while_holding_db(AppState& state) {
  try {
    auto db = lock_db(state);
    ASSERT_TRUE(db.ok());
    throw std::runtime_error("task failed");
  } catch (const std::runtime_error&) {
  }
}

TEST(AppStateLocks, ADbLockFailedInsideStaysPoisonedWhilePicturesStillLoad) {
  TempLibrary lib;
  lib.write_thumb("a.jpg", "jpeg bytes");
  fail_while_holding_db(*lib.state);
  for (int i = 0; i < 2; ++i) {
    auto again = lock_db(*lib.state);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text, "poisoned lock: another task failed inside");
  }
  // The other locks are untouched, and the picture server needs no db lock.
  EXPECT_TRUE(lock_registry(*lib.state).ok());
  EXPECT_FALSE(current_library_dir(*lib.state).empty());
  EXPECT_EQ(media_scheme_handler(lib.slot, "jorva://localhost/thumb/a.jpg").status, 200);
}

TEST(AppStateLocks, ARegistryLockFailedInsideStaysPoisoned) {
  TempLibrary lib;
  try {
    auto reg = lock_registry(*lib.state);
    ASSERT_TRUE(reg.ok());
    throw std::runtime_error("task failed");
  } catch (const std::runtime_error&) {
  }
  auto again = lock_registry(*lib.state);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "poisoned lock: another task failed inside");
  EXPECT_TRUE(lock_db(*lib.state).ok());
  // The lib/ form of the picture server takes the registry lock: not found.
  EXPECT_EQ(media_scheme_handler(lib.slot, "jorva://localhost/lib/default/thumb/a.jpg").status, 404);
}

TEST(AppStateLocks, AGuardEndingNormallyDoesNotPoisonEvenDuringAnotherUnwind) {
  TempLibrary lib;
  struct TakesLockInDestructor {
    AppState& state;
    ~TakesLockInDestructor() { (void)lock_db(state); }  // runs while an exception passes, but ends normally
  };
  try {
    TakesLockInDestructor t{*lib.state};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(lock_db(*lib.state).ok());
}

TEST(AppStateLocks, TheDbGuardCarriesItsLibraryAndGeneration) {
  TempLibrary lib;
  auto other = lib.root() / "other";
  {
    auto db = lock_db(*lib.state);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->library_dir(), lib.data_dir() / "Library");
    EXPECT_EQ(db->generation(), 0u);
    auto conn = db::Connection::open(lib.root() / "x.sqlite");
    ASSERT_TRUE(conn.ok());
    db->replace(std::move(conn).value(), other);
  }
  auto db = lock_db(*lib.state);
  EXPECT_EQ(db->library_dir(), other);
  EXPECT_EQ(db->generation(), 1u);
}

}  // namespace
}  // namespace zelvo
