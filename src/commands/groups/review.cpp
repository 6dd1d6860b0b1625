/*
 * Commands that set or clear a save's reviewed time and count its views. mark_reviewed takes many
 * ids and writes them through write_each. The other two share run_on_item, which binds one id into
 * its SQL.
 */
#include "commands/groups/review.h"

#include "store/app_state.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

constexpr const char* CLEAR_REVIEWED_SQL = "UPDATE items SET reviewed_at = NULL WHERE id = ?1";
constexpr const char* MARK_REVIEWED_SQL = "UPDATE items SET reviewed_at = ?1 WHERE id = ?2";
// The increment happens inside SQL, so no read-then-write is needed. An unknown id changes no row.
constexpr const char* MARK_VIEWED_SQL = "UPDATE items SET view_count = view_count + 1 WHERE id = ?1";

Answer mark_reviewed(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.strings("ids"));
  auto at = ZELVO_TRY(ctx.args.opt_integer("at"));
  std::int64_t when = at ? *at : now_millis();  // one time for the whole call
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // Every id gets the same `when`: the given `at`, or else the time read once before the lock is
  // taken.
  ZELVO_TRY(db::write_each(db.conn(), MARK_REVIEWED_SQL, ids,
                           [&](auto& stmt, const auto& id) { stmt.bind(1, when).bind(2, id); }));
  return Json(nullptr);
}

// Reads the single "id" argument, binds it as ?1 into the given statement and runs it once.
Answer run_on_item(CommandContext& ctx, const char* sql) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(sql));
  stmt.bind(1, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

}  // namespace

void register_review_commands(CommandTable& table) {
  table.add({"mark_reviewed", Runs::Task, NeedsState::Yes, mark_reviewed});
  table.add({"clear_reviewed", Runs::Task, NeedsState::Yes,
             [](CommandContext& ctx) { return run_on_item(ctx, CLEAR_REVIEWED_SQL); }});
  table.add({"mark_viewed", Runs::Task, NeedsState::Yes,
             [](CommandContext& ctx) { return run_on_item(ctx, MARK_VIEWED_SQL); }});
}

}  // namespace zelvo
