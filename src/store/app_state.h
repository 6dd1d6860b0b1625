#pragma once
// The shared native state: the data folder, the current library's connection,
// the current library's folder and the registry of libraries. Three locks,
// never held together:
//  - the db lock guards the connection together with a copy of the folder it
//    belongs to and a generation counter that each library switch bumps, so a
//    command that pairs rows with files reads the folder under the same lock
//    as the rows and never mixes two libraries;
//  - a read-write lock guards the current folder for the picture server;
//  - the registry lock guards the Registry.
// A lock is poisoned for good when a task fails (unwinds) while holding it.
// Above them, the library-change lock is held over a whole workspace switch
// (and a delete), so that the three always name the same library once it ends.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/poison_lock.h"
#include "store/registry.h"
#include "store/sqlite.h"

namespace zelvo {

// What the db lock guards.
struct DbSlot {
  db::Connection conn;
  std::filesystem::path library_dir;
  std::uint64_t generation = 0;
  // The `seq` of the page's call that put this library in place (0: none).
  std::uint64_t switched_by_call = 0;
};

// A library the start could not open (another was opened instead), and why.
struct UnopenedLibrary {
  std::string name;
  std::string error;
};

struct AppState {
  AppState(std::filesystem::path data_dir, db::Connection conn, std::filesystem::path library_dir,
           Registry registry);

  // Never changes after start-up; read without a lock.
  const std::filesystem::path data_dir;

  // Use the accessors below rather than these.
  PoisonMutex<DbSlot> db;
  PoisonRwLock<std::filesystem::path> library_dir;
  PoisonMutex<Registry> registry;
  // Taken before any of the three, never while one of them is held.
  std::mutex library_change;
  // Set by the setup step before the state is shared, never changed after;
  // read without a lock.
  std::optional<UnopenedLibrary> unopened_at_start;
};

// The held db lock. Released when destroyed; destroyed during unwinding, it
// poisons the lock.
class DbGuard {
 public:
  explicit DbGuard(PoisonMutex<DbSlot>::Guard guard) : m_guard(std::move(guard)) {}
  db::Connection& conn() const { return m_guard->conn; }
  // The folder of the library this connection belongs to.
  const std::filesystem::path& library_dir() const { return m_guard->library_dir; }
  // Changes whenever switch_library puts another connection in place.
  std::uint64_t generation() const { return m_guard->generation; }
  // The generation of the library a page's call belongs to, by the `seq` it
  // was stamped with as it arrived: the current one, unless a switch asked
  // after that call has put another in place meanwhile (a call waits for its
  // body, a worker, the lock); then an earlier one, never current again. A
  // call without a seq (0) belongs to the current one.
  std::uint64_t generation_for_call(std::uint64_t call_seq) const;

  // Puts another library's connection in place (closing the old one while the
  // lock is held) and bumps the generation. Only switch_library calls this,
  // with the seq of its own call.
  void replace(db::Connection conn, std::filesystem::path library_dir, std::uint64_t call_seq = 0) const;

 private:
  PoisonMutex<DbSlot>::Guard m_guard;
};

using RegistryGuard = PoisonMutex<Registry>::Guard;

// "poisoned lock: another task failed inside" when poisoned. Refused with
// workspace_switched_text while this thread runs a call of Workspace::OfCall
// that a switch asked after it has overtaken.
Result<DbGuard> lock_db(AppState& state);
// "the workspace was switched before <cmd> ran"
std::string workspace_switched_text(std::string_view cmd);
Result<RegistryGuard> lock_registry(AppState& state);

// A copy of the current library folder, read under the read lock. Empty when
// the folder lock is poisoned: callers treat an empty path as no usable folder.
std::filesystem::path current_library_dir(const AppState& state);
// current_library_dir joined with "thumbs" / "originals" (empty when it is empty).
std::filesystem::path current_thumbs_dir(const AppState& state);
std::filesystem::path current_originals_dir(const AppState& state);

// A library folder's two picture folders.
inline constexpr const char* ORIGINALS_DIR = "originals";
inline constexpr const char* THUMBS_DIR = "thumbs";
inline std::filesystem::path originals_dir(const std::filesystem::path& library_dir) {
  return library_dir / ORIGINALS_DIR;
}
inline std::filesystem::path thumbs_dir(const std::filesystem::path& library_dir) {
  return library_dir / THUMBS_DIR;
}

}  // namespace zelvo
