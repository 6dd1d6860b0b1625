/*
 * Creates, renames, deletes and lists boards. The listing reads one summary row per board, then up
 * to LAYOUT_MAX layout tiles per board, lowest z first, with each tile's height taken from its
 * save's shape, then the four topmost previews through the shared query_group_previews. Deleting
 * first lists the board's placement ids so that, after the row is gone, the shared BoardWriteOrder
 * forgets them and the board's document entry.
 */
#include "commands/groups/boards.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "commands/groups/boards_write_order.h"
#include "commands/saves/item_record.h"
#include "media/palette_text.h"
#include "store/app_state.h"
#include "store/row_reader.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

constexpr const char* CREATE_BOARD_SQL = "INSERT INTO boards (name, created_at) VALUES (?1, ?2)";
constexpr const char* RENAME_BOARD_SQL = "UPDATE boards SET name = ?1 WHERE id = ?2";
constexpr const char* DELETE_BOARD_SQL = "DELETE FROM boards WHERE id = ?1";
// Read before the delete, as the rows are gone after it.
constexpr const char* BOARD_PLACEMENTS_SQL = "SELECT id FROM board_items WHERE board_id = ?1";

constexpr const char* BOARD_SUMMARY_SQL =
    "SELECT b.id, b.name,\n"
    "         (SELECT count(*) FROM board_items bi JOIN items i ON i.id = bi.item_id\n"
    "         WHERE bi.board_id = b.id AND i.deleted_at IS NULL),\n"
    "         b.stickers\n"
    "         FROM boards b ORDER BY b.created_at DESC";

// Live pictures only, lowest z first, at most 40; LAYOUT_MAX must match this LIMIT.
constexpr const char* BOARD_LAYOUT_SQL =
    "SELECT i.id || '.' || i.thumb_ext, bi.x, bi.y, bi.w, i.width, i.height FROM board_items bi\n"
    "         JOIN items i ON i.id = bi.item_id\n"
    "         WHERE bi.board_id = ?1 AND i.deleted_at IS NULL ORDER BY bi.z ASC LIMIT 40";

constexpr std::int64_t LAYOUT_MAX = 40;  // the layout statement's LIMIT

// Topmost pictures first, where collections order their previews by when items were added.
constexpr const char* BOARD_PREVIEW_SQL =
    "SELECT i.id || '.' || i.thumb_ext, i.palette FROM board_items bi JOIN items i ON i.id = bi.item_id\n"
    "         WHERE bi.board_id = ?1 AND i.deleted_at IS NULL ORDER BY bi.z DESC LIMIT 4";

Result<GroupSummary> map_board_row(const db::Statement& row) {
  GroupSummary g = ZELVO_TRY(read_group_head(row));
  // Stickers are stored as a JSON array of strings, the same shape as a palette.
  g.stickers = media::parse_palette(ZELVO_TRY(RowReader(row).text(3)));
  return g;
}

Result<LayoutTile> map_layout_row(const db::Statement& row) {
  RowReader cols(row);
  double w = ZELVO_TRY(cols.real(3));
  double width = ZELVO_TRY(cols.real(4));
  double height = ZELVO_TRY(cols.real(5));
  LayoutTile t;
  t.cover = ZELVO_TRY(cols.text(0));
  t.x = ZELVO_TRY(cols.real(1));
  t.y = ZELVO_TRY(cols.real(2));
  t.w = w;
  // The save's aspect ratio gives the height: w 300 on a 1200 by 800 save gives h 200; a width of
  // 0 or less gives a square of side w.
  t.h = width > 0 ? w * height / width : w;
  return t;
}

Answer create_board(CommandContext& ctx) {
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(CREATE_BOARD_SQL));
  // The name is trimmed and capped by clean_group_name; created_at in milliseconds orders the
  // listing newest first.
  stmt.bind(1, clean_group_name(name)).bind(2, now_millis());
  ZELVO_TRY(stmt.execute());
  // Answers the new board's row id.
  return Json(db.conn().last_insert_rowid());
}

Answer rename_board(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(RENAME_BOARD_SQL));
  // An unknown board id changes nothing and still answers null.
  stmt.bind(1, clean_group_name(name)).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

Answer delete_board(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // Its pictures go with it (cascade): the write order lets go of them too.
  auto placed = ZELVO_TRY(db.conn().prepare(BOARD_PLACEMENTS_SQL));
  placed.bind(1, id);
  std::vector<std::int64_t> placements;
  while (ZELVO_TRY(placed.step())) placements.push_back(placed.get_int(0));
  // Ends the read before the same connection deletes rows from the table it was reading.
  ZELVO_TRY(placed.reset());
  auto stmt = ZELVO_TRY(db.conn().prepare(DELETE_BOARD_SQL));
  stmt.bind(1, id);
  ZELVO_TRY(stmt.execute());
  auto& order = BoardWriteOrder::shared();
  order.forget(BoardWriteOrder::Target::Placement, db.generation(), placements);
  // The document entry is keyed by the board id, passed as a one-element span.
  order.forget(BoardWriteOrder::Target::BoardDoc, db.generation(), std::span(&id, 1));
  return Json(nullptr);
}

Answer list_boards(CommandContext& ctx) {
  std::vector<GroupSummary> groups;
  {
    // The lock is scoped to the read, so serialization runs after it is released.
    auto db = ZELVO_TRY(lock_db(*ctx.state));
    groups = ZELVO_TRY(list_board_summaries(db.conn()));
  }
  return serialize_groups(std::move(groups));
}

}  // namespace

Result<std::vector<GroupSummary>> list_board_summaries(db::Connection& conn) {
  std::vector<GroupSummary> groups;
  {
    auto stmt = ZELVO_TRY(conn.prepare(BOARD_SUMMARY_SQL));
    while (ZELVO_TRY(stmt.step())) groups.push_back(ZELVO_TRY(map_board_row(stmt)));
  }
  {
    auto stmt = ZELVO_TRY(conn.prepare(BOARD_LAYOUT_SQL));
    for (auto& g : groups) {
      ZELVO_TRY(stmt.reset());
      stmt.bind(1, g.id);
      // The layout takes the board's live pictures, as its count does.
      g.layout.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(g.count, 0, LAYOUT_MAX)));
      while (ZELVO_TRY(stmt.step())) g.layout.push_back(ZELVO_TRY(map_layout_row(stmt)));
    }
  }
  // Fills covers and palettes with the four topmost live pictures of each board.
  ZELVO_TRY(query_group_previews(conn, groups, BOARD_PREVIEW_SQL));
  return groups;
}

void register_board_commands(CommandTable& table) {
  // All four run as tasks and need the state, as each locks the db.
  table.add({"create_board", Runs::Task, NeedsState::Yes, create_board});
  table.add({"rename_board", Runs::Task, NeedsState::Yes, rename_board});
  table.add({"delete_board", Runs::Task, NeedsState::Yes, delete_board});
  table.add({"list_boards", Runs::Task, NeedsState::Yes, list_boards});
}

}  // namespace zelvo
