/*
 * Implements the accessors over AppState's locks. lock_db hands out the held db slot only while
 * the calling thread's running call still belongs to the library in place. replace swaps the
 * connection, folder, generation and switching seq together under that one lock. The folder
 * accessors copy the current folder under the read lock, give an empty path when that lock is
 * poisoned, and derive the picture folders from it.
 */
#include "store/app_state.h"

#include <string>

#include "core/command_table.h"

namespace zelvo {

AppState::AppState(std::filesystem::path data_dir_in, db::Connection conn, std::filesystem::path library_dir_in,
                   Registry registry_in)
    : data_dir(std::move(data_dir_in)),
      db(DbSlot{std::move(conn), library_dir_in, 0, 0}),
      library_dir(std::move(library_dir_in)),
      registry(std::move(registry_in)) {}

void DbGuard::replace(db::Connection conn, std::filesystem::path library_dir, std::uint64_t call_seq) const {
  DbSlot& slot = *m_guard;
  // Assigning closes the old connection here, while the lock is still held.
  slot.conn = std::move(conn);
  slot.library_dir = std::move(library_dir);
  ++slot.generation;
  slot.switched_by_call = call_seq;
}

std::uint64_t DbGuard::generation_for_call(std::uint64_t call_seq) const {
  const DbSlot& slot = *m_guard;
  // With generation 4 put in place by a switch stamped seq 10, a call stamped 7 gets 3, which no
  // longer matches, so lock_db refuses it. A call stamped 12, or 0, gets 4.
  if (call_seq != 0 && call_seq < slot.switched_by_call) return slot.generation - 1;
  return slot.generation;
}

Result<DbGuard> lock_db(AppState& state) {
  auto guard = state.db.lock();
  if (!guard) return guard.take_error();
  DbGuard db(std::move(guard).value());
  // A call this thread runs for the workspace it was asked in finds another
  // one open: its ids would name that workspace's rows.
  const RunningCall call = running_call();
  if (db.generation_for_call(call.seq) != db.generation()) return err(workspace_switched_text(call.cmd));
  return db;
}

std::string workspace_switched_text(std::string_view cmd) {
  return "the workspace was switched before " + std::string(cmd) + " ran";
}

Result<RegistryGuard> lock_registry(AppState& state) { return state.registry.lock(); }

std::filesystem::path current_library_dir(const AppState& state) {
  auto dir = state.library_dir.read_copy();
  if (!dir) return {};
  return std::move(dir).value();
}

std::filesystem::path current_thumbs_dir(const AppState& state) {
  auto dir = current_library_dir(state);
  return dir.empty() ? dir : thumbs_dir(dir);
}

std::filesystem::path current_originals_dir(const AppState& state) {
  auto dir = current_library_dir(state);
  return dir.empty() ? dir : originals_dir(dir);
}

}  // namespace zelvo
