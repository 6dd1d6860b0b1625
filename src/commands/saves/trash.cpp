#include "commands/saves/trash.h"

#include <stdio.h>

#include <array>
#include <cerrno>
#include <span>
#include <unordered_set>

#include "commands/saves/item_record.h"
#include "commands/saves/tags.h"
#include "core/command_table.h"
#include "core/error_text.h"
#include "store/app_state.h"
#include "store/leftovers.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

constexpr const char* TRASH_SQL = "UPDATE items SET deleted_at = ?1 WHERE id = ?2 AND deleted_at IS NULL";
// Only a save in the Trash is deleted: one restored since its id was taken
// (Undo of its move to the Trash while "Delete forever" asked) stays.
constexpr const char* ITEM_EXTS_SQL = "SELECT ext, thumb_ext FROM items WHERE id = ?1 AND deleted_at IS NOT NULL";
constexpr const char* DELETE_ITEM_SQL = "DELETE FROM items WHERE id = ?1";
constexpr const char* TRASHED_IDS_SQL = "SELECT id FROM items WHERE deleted_at IS NOT NULL";
constexpr const char* ROW_EXISTS_SQL = "SELECT 1 FROM items WHERE id = ?1";

// The loops below run as one transaction: one flush to disk for the whole
// list instead of one per id, which held the lock for minutes on a big Trash.
// A failing statement still ends the command with the ids before it changed.

Answer trash_items(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.strings("ids"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  const std::int64_t now = now_millis();
  ZELVO_TRY(
      db::write_each(db.conn(), TRASH_SQL, ids, [&](auto& stmt, const auto& id) { stmt.bind(1, now).bind(2, id); }));
  return Json(nullptr);
}

// Answers the saves that are in the gallery after the call, each once, in the
// order given: a save deleted forever while it waited in the Trash (or an id
// never known) changes no row and is left out, so the page can say so.
Answer restore_items(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.strings("ids"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(RESTORE_ITEM_SQL));
  Json back = Json::array();
  std::unordered_set<std::string> seen;
  ZELVO_TRY(db::write_as_one(db.conn(), [&]() -> Status {
    for (const auto& id : ids) {
      ZELVO_TRY(stmt.reset());
      stmt.bind(1, id);
      // A save already out of the Trash still counts as a changed row.
      if (ZELVO_TRY(stmt.execute()) > 0 && seen.insert(id).second) back.push_back(id);
    }
    return ok_status();
  }));
  return back;
}

// Deletes the rows under the lock, then the files once the lock is let go.
Answer delete_and_remove_files(AppState& state, const std::vector<std::string>* given_ids) {
  std::vector<DeletedRow> rows;
  std::filesystem::path library_dir;
  {
    auto db = ZELVO_TRY(lock_db(state));
    std::vector<std::string> trashed;
    if (!given_ids) {
      auto stmt = ZELVO_TRY(db.conn().prepare(TRASHED_IDS_SQL));
      trashed = ZELVO_TRY(map_text_row(stmt));
    }
    library_dir = db.library_dir();
    rows = ZELVO_TRY(delete_item_rows(db.conn(), library_dir, given_ids ? *given_ids : trashed));
  }
  delete_item_files(library_dir, rows);
  return Json(static_cast<std::int64_t>(rows.size()));
}

Answer delete_forever(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.strings("ids"));
  return delete_and_remove_files(*ctx.state, &ids);
}

Answer empty_trash(CommandContext& ctx) { return delete_and_remove_files(*ctx.state, nullptr); }

}  // namespace

namespace {

// The two files of a save, by the library's folder.
std::array<std::filesystem::path, 2> item_files(const std::filesystem::path& library_dir, const DeletedRow& row) {
  return {originals_dir(library_dir) / (row.id + "." + row.ext), thumbs_dir(library_dir) / (row.id + "." + row.thumb_ext)};
}

// Moves the files to their hidden deleting names before the row goes, so a run
// killed after the delete leaves no file under a save's name without its row
// (the next open removes them), and one killed before it gets them back. A
// file that cannot be moved (a folder the user may not write, an immutable
// file) could not be removed either: the save is kept, so no file is left
// under its name without a row, and the one already moved goes back. A file
// already missing is nothing to remove.
Status set_files_aside(const std::filesystem::path& library_dir, const DeletedRow& row) {
  if (library_dir.empty()) return ok_status();
  const auto files = item_files(library_dir, row);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(files[i].c_str(), deleting_name(files[i]).c_str()) == 0 || errno == ENOENT || errno == ENOTDIR)
      continue;
    const int error = errno;
    for (std::size_t moved = 0; moved < i; ++moved)
      ::rename(deleting_name(files[moved]).c_str(), files[moved].c_str());
    return err(io_error_text(error));
  }
  return ok_status();
}

void put_files_back(const std::filesystem::path& library_dir, const DeletedRow& row) {
  if (library_dir.empty()) return;
  for (const auto& file : item_files(library_dir, row)) ::rename(deleting_name(file).c_str(), file.c_str());
}

// After a failed delete: the saves whose rows are still there (a statement
// failed, or SQLite undid the whole write) get their files back.
void put_back_files_of_kept_rows(db::Connection& conn, const std::filesystem::path& library_dir,
                                 std::span<const DeletedRow> rows) {
  auto exists = conn.prepare(ROW_EXISTS_SQL);
  if (!exists.ok()) return;
  for (const auto& row : rows) {
    if (!exists->reset().ok()) return;
    exists->bind(1, row.id);
    auto found = exists->step();
    if (found.ok() && *found) put_files_back(library_dir, row);
  }
  (void)exists->reset();
}

}  // namespace

Result<std::vector<DeletedRow>> delete_item_rows(db::Connection& conn, const std::filesystem::path& library_dir,
                                                 std::span<const std::string> ids) {
  std::vector<DeletedRow> rows;
  auto exts = ZELVO_TRY(conn.prepare(ITEM_EXTS_SQL));
  auto del = ZELVO_TRY(conn.prepare(DELETE_ITEM_SQL));
  Status done = db::write_as_one(conn, [&]() -> Status {
    for (const auto& id : ids) {
      ZELVO_TRY(exts.reset());
      exts.bind(1, id);
      if (!ZELVO_TRY(exts.step())) continue;
      DeletedRow row{id, exts.get_text(0), exts.get_text(1)};
      ZELVO_TRY(exts.reset());  // let go of the read before deleting the row
      ZELVO_TRY(set_files_aside(library_dir, row));
      ZELVO_TRY(del.reset());
      del.bind(1, id);
      if (auto deleted = del.execute(); !deleted.ok()) {
        put_files_back(library_dir, row);
        return deleted.take_error();
      }
      rows.push_back(std::move(row));
    }
    return prune_tags(conn);
  });
  if (!done.ok()) {
    put_back_files_of_kept_rows(conn, library_dir, rows);
    return done.take_error();
  }
  return rows;
}

void delete_item_files(const std::filesystem::path& library_dir, std::span<const DeletedRow> rows) {
  if (library_dir.empty()) return;
  std::error_code ignored;
  for (const auto& row : rows) {
    for (const auto& file : item_files(library_dir, row)) {
      // One left here is removed when the library is next opened.
      std::filesystem::remove(deleting_name(file), ignored);
    }
  }
}

void register_trash_commands(CommandTable& table) {
  table.add({"trash_items", Runs::Task, NeedsState::Yes, trash_items});
  table.add({"restore_items", Runs::Task, NeedsState::Yes, restore_items});
  table.add({"delete_forever", Runs::Task, NeedsState::Yes, delete_forever});
  table.add({"empty_trash", Runs::Task, NeedsState::Yes, empty_trash});
}

}  // namespace zelvo
