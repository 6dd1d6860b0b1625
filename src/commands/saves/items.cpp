/*
 * Commands that read and edit single saves and count the library's views. The commands that take
 * arguments read them before taking the database lock, then run their statements on the locked
 * connection. update_item wraps its up to three column updates in one write, set_favorite runs one
 * statement per id, and counts reads all five totals from a single row.
 */
#include "commands/saves/items.h"

#include "commands/saves/item_record.h"
#include "core/command_table.h"
#include "store/app_state.h"

namespace zelvo {
namespace {

constexpr const char* UPDATE_TITLE_SQL = "UPDATE items SET title = ?1 WHERE id = ?2";
constexpr const char* UPDATE_NOTE_SQL = "UPDATE items SET note = ?1 WHERE id = ?2";
constexpr const char* UPDATE_SOURCE_URL_SQL = "UPDATE items SET source_url = ?1 WHERE id = ?2";
constexpr const char* SET_FAVORITE_SQL = "UPDATE items SET favorite = ?1 WHERE id = ?2";
// One row of five counts, in the order of the keys in counts(): live saves, live favourites, live
// saves with no tag, live saves in no collection, and trashed saves.
constexpr const char* COUNTS_SQL =
    "SELECT\n"
    "           (SELECT count(*) FROM items WHERE deleted_at IS NULL),\n"
    "           (SELECT count(*) FROM items WHERE deleted_at IS NULL AND favorite = 1),\n"
    "           (SELECT count(*) FROM items i WHERE deleted_at IS NULL\n"
    "              AND NOT EXISTS (SELECT 1 FROM item_tags it WHERE it.item_id = i.id)),\n"
    "           (SELECT count(*) FROM items i WHERE deleted_at IS NULL\n"
    "              AND NOT EXISTS (SELECT 1 FROM collection_items ci WHERE ci.item_id = i.id)),\n"
    "           (SELECT count(*) FROM items WHERE deleted_at IS NOT NULL)";

// Binds the new text to ?1 and the id to ?2, the order of every UPDATE above; nothing here checks
// how many rows changed, so an id that no row has changes nothing.
Status run_update(db::Connection& conn, const char* sql, const std::string& value, const std::string& id) {
  auto stmt = ZELVO_TRY(conn.prepare(sql));
  stmt.bind(1, value).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return ok_status();
}

Answer get_item(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto item = ZELVO_TRY(load_item(db.conn(), id));
  // A missing save answers null rather than an error.
  if (!item) return Json(nullptr);
  return serialize_item(*item);
}

Answer update_item(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  // The patch is read and checked before the lock is taken, so a bad argument fails without
  // holding the database.
  auto patch = ZELVO_TRY(read_item_patch(ctx.args, "patch"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // One edit, one write: a run ended part-way keeps all of it or none.
  ZELVO_TRY(db::write_as_one(db.conn(), [&]() -> Status {
    // Only fields holding a string are written; an empty patch runs an empty write.
    if (patch.title) ZELVO_TRY(run_update(db.conn(), UPDATE_TITLE_SQL, *patch.title, id));
    if (patch.note) ZELVO_TRY(run_update(db.conn(), UPDATE_NOTE_SQL, *patch.note, id));
    if (patch.source_url) ZELVO_TRY(run_update(db.conn(), UPDATE_SOURCE_URL_SQL, *patch.source_url, id));
    return ok_status();
  }));
  return Json(nullptr);
}

Answer set_favorite(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.strings("ids"));
  bool value = ZELVO_TRY(ctx.args.boolean("value"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  ZELVO_TRY(db::write_each(db.conn(), SET_FAVORITE_SQL, ids, [&](auto& stmt, const auto& id) {
    // The flag is stored as 1 or 0, the value COUNTS_SQL compares favorite with.
    stmt.bind(1, std::int64_t{value ? 1 : 0}).bind(2, id);
  }));
  return Json(nullptr);
}

Answer counts(CommandContext& ctx) {
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(COUNTS_SQL));
  // A select of scalar subqueries gives one row, so getting none is reported as an error.
  if (!ZELVO_TRY(stmt.step())) return err(QUERY_RETURNED_NO_ROWS);
  Json out = Json::object();
  const char* keys[] = {"all", "favorites", "untagged", "unsorted", "trash"};
  // The keys' order must match the columns of COUNTS_SQL.
  for (int k = 0; k < 5; ++k) out[keys[k]] = stmt.get_int(k);
  return out;
}

}  // namespace

Result<ItemPatch> read_item_patch(const Args& args, const char* key) {
  Json obj = ZELVO_TRY(args.value(key));
  if (!obj.is_object()) return args.invalid(key, json_type_message(obj, "struct ItemPatch"));
  // Duplicates are checked on the argument as sent, since the parsed object holds only one value
  // for each key.
  if (auto repeated = args.repeated_field(key)) return args.invalid(key, "duplicate field `" + *repeated + "`");
  ItemPatch patch;
  auto field = [&](const char* name, std::optional<std::string>& slot) -> Status {
    auto it = obj.find(name);
    // A field that is absent or null leaves its slot empty, so that column stays as it is; fields
    // other than these three are ignored.
    if (it == obj.end() || it->is_null()) return ok_status();
    if (!it->is_string())
      return args.invalid(key, json_type_message(*it, "a string") + " for field `" + name + "`");
    slot = it->get<std::string>();
    return ok_status();
  };
  ZELVO_TRY(field("title", patch.title));
  ZELVO_TRY(field("note", patch.note));
  ZELVO_TRY(field("sourceUrl", patch.source_url));
  return patch;
}

void register_item_commands(CommandTable& table) {
  table.add({"get_item", Runs::Task, NeedsState::Yes, get_item});
  table.add({"update_item", Runs::Task, NeedsState::Yes, update_item});
  table.add({"set_favorite", Runs::Task, NeedsState::Yes, set_favorite});
  table.add({"counts", Runs::Task, NeedsState::Yes, counts});
}

}  // namespace zelvo
