/*
 * Handlers for the collection commands, registered into the command table at the end. Every
 * handler reads and checks its arguments first, then takes the database lock through lock_db, then
 * prepares and runs its SQL. Any failure returns early through ZELVO_TRY. Listing is built in
 * group_summaries, and names are cleaned there with clean_group_name.
 */
#include "commands/groups/collections.h"

#include <utility>

#include "commands/groups/group_summaries.h"
#include "store/app_state.h"
#include "store/row_reader.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

constexpr const char* CREATE_COLLECTION_SQL =
    "INSERT INTO collections (name, created_at, parent_id) VALUES (?1, ?2, ?3)";
constexpr const char* RENAME_COLLECTION_SQL = "UPDATE collections SET name = ?1 WHERE id = ?2";
constexpr const char* DELETE_COLLECTION_SQL = "DELETE FROM collections WHERE id = ?1";
constexpr const char* SET_COLLECTION_COVER_SQL = "UPDATE collections SET cover_item = ?1 WHERE id = ?2";
constexpr const char* REMOVE_FROM_COLLECTION_SQL =
    "DELETE FROM collection_items WHERE collection_id = ?1 AND item_id = ?2";
constexpr const char* ITEM_COLLECTIONS_SQL = "SELECT collection_id FROM collection_items WHERE item_id = ?1";

Answer create_collection(CommandContext& ctx) {
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto parent = ZELVO_TRY(ctx.args.opt_integer("parent"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(CREATE_COLLECTION_SQL));
  // The name is trimmed and cut to GROUP_NAME_MAX characters before storing. created_at is in
  // milliseconds, and the summary list sorts on it newest first.
  stmt.bind(1, clean_group_name(name)).bind(2, now_millis()).bind(3, parent);
  ZELVO_TRY(stmt.execute());
  // The row id is read while `db` still holds the lock, so no other command's insert on this
  // connection can come between the insert and this read.
  return Json(db.conn().last_insert_rowid());
}

Answer rename_collection(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(RENAME_COLLECTION_SQL));
  stmt.bind(1, clean_group_name(name)).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

Answer delete_collection(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(DELETE_COLLECTION_SQL));
  stmt.bind(1, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

Answer set_collection_cover(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto item_id = ZELVO_TRY(ctx.args.opt_string("itemId"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(SET_COLLECTION_COVER_SQL));
  // The summary query only shows cover_item when that item is a live member of the collection. A
  // stale or removed cover therefore falls back to the newest preview.
  stmt.bind(1, item_id).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

Answer add_to_collection(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto item_ids = ZELVO_TRY(ctx.args.strings("itemIds"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // All links for the given item ids are written through write_as_one as a single unit, under one
  // lock.
  ZELVO_TRY(db::write_as_one(db.conn(), [&] { return link_item_to_collection(db.conn(), id, item_ids); }));
  return Json(nullptr);
}

Answer remove_from_collection(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto item_ids = ZELVO_TRY(ctx.args.strings("itemIds"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // write_each runs the delete once per item id, binding the same collection id each time. A pair
  // that is not linked deletes nothing.
  ZELVO_TRY(db::write_each(db.conn(), REMOVE_FROM_COLLECTION_SQL, item_ids,
                           [&](auto& stmt, const auto& item_id) { stmt.bind(1, id).bind(2, item_id); }));
  return Json(nullptr);
}

Answer item_collections(CommandContext& ctx) {
  auto item_id = ZELVO_TRY(ctx.args.string("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(ITEM_COLLECTIONS_SQL));
  stmt.bind(1, item_id);
  Json ids = Json::array();
  while (ZELVO_TRY(stmt.step())) ids.push_back(ZELVO_TRY(RowReader(stmt).integer(0)));
  return ids;
}

Answer list_collections(CommandContext& ctx) {
  std::vector<GroupSummary> groups;
  {
    auto db = ZELVO_TRY(lock_db(*ctx.state));
    groups = ZELVO_TRY(list_collection_summaries(db.conn()));
  }
  return serialize_groups(std::move(groups));
}

}  // namespace

void register_collection_commands(CommandTable& table) {
  table.add({"create_collection", Runs::Task, NeedsState::Yes, create_collection});
  table.add({"rename_collection", Runs::Task, NeedsState::Yes, rename_collection});
  table.add({"delete_collection", Runs::Task, NeedsState::Yes, delete_collection});
  table.add({"set_collection_cover", Runs::Task, NeedsState::Yes, set_collection_cover});
  table.add({"add_to_collection", Runs::Task, NeedsState::Yes, add_to_collection});
  table.add({"remove_from_collection", Runs::Task, NeedsState::Yes, remove_from_collection});
  table.add({"item_collections", Runs::Task, NeedsState::Yes, item_collections});
  table.add({"list_collections", Runs::Task, NeedsState::Yes, list_collections});
}

}  // namespace zelvo
