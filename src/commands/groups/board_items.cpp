/*
 * Reads, places, moves and removes a board's pictures. Loading joins placements with their saves
 * and leaves out saves in the trash; placing first reads the board's extent and every save's size,
 * then inserts the saves in PLACED_COLUMNS columns to the right of the board. update_board_items
 * parses every update before taking the lock, writes them in one db::write_as_one call while
 * BoardWriteOrder skips stale ones per placement, and sweeps the order table when it has grown.
 * Removal deletes the rows and has the write order forget them.
 */
#include "commands/groups/board_items.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "commands/groups/boards_write_order.h"
#include "store/app_state.h"
#include "store/row_reader.h"

namespace zelvo {
namespace {

// The six placement columns come first, so read_item_row starts at index 6; the join drops trashed
// saves, and ascending z puts the frontmost picture last.
const std::string BOARD_ITEMS_SQL = "SELECT b.id, b.x, b.y, b.w, b.z, b.r, " + std::string(ITEM_COLUMNS) +
                                    " FROM board_items b\n"
                                    "         JOIN items i ON i.id = b.item_id\n"
                                    "         WHERE b.board_id = ?1 AND i.deleted_at IS NULL ORDER BY b.z";
// An aggregate query always gives one row, with NULLs for an empty board, hence the optional reads
// below; max(x + w) is the rightmost edge.
constexpr const char* BOARD_EXTENT_SQL = "SELECT max(x + w), min(y), max(z) FROM board_items WHERE board_id = ?1";
// The third column is 1 for a save in the trash and 0 otherwise.
constexpr const char* ITEM_SIZE_SQL = "SELECT width, height, deleted_at IS NOT NULL FROM items WHERE id = ?1";
// The page tells this refusal by "in the trash".
constexpr const char* SAVE_IN_TRASH = "the save is in the trash";
constexpr const char* PLACE_ITEM_SQL =
    "INSERT INTO board_items (board_id, item_id, x, y, w, z) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* UPDATE_BOARD_ITEM_SQL = "UPDATE board_items SET x = ?1, y = ?2, w = ?3, z = ?4, r = ?5 WHERE id = ?6";
constexpr const char* REMOVE_BOARD_ITEM_SQL = "DELETE FROM board_items WHERE id = ?1";
constexpr const char* PLACEMENT_IDS_SQL = "SELECT id FROM board_items";

constexpr const char* UPDATE_RECORD = "struct BoardItemUpdate";
// Type names used in the texts of the argument errors below.
constexpr const char* UPDATE_RECORD_ARRAY = "struct BoardItemUpdate with 6 elements";

Result<BoardItem> map_board_item_row(const db::Statement& row) {
  RowReader cols(row);
  BoardItem b;
  b.id = ZELVO_TRY(cols.integer(0));
  b.x = ZELVO_TRY(cols.real(1));
  b.y = ZELVO_TRY(cols.real(2));
  b.w = ZELVO_TRY(cols.real(3));
  b.z = ZELVO_TRY(cols.integer(4));
  b.r = ZELVO_TRY(cols.real(5));
  b.item = ZELVO_TRY(read_item_row(row, 6));
  return b;
}

// Only JSON numbers pass; integers are accepted and converted to double.
Result<double> json_to_f64(const Json& v) {
  if (!v.is_number()) return err(json_type_message(v, "f64"));
  return v.get<double>();
}

// The fields of BoardItemUpdate in their order; index 5 (r) may be absent.
enum Field { ID, X, Y, W, Z, R, FIELD_COUNT };
// Must stay in the enum's order: a key's position in this array becomes its field.
constexpr std::array<const char*, FIELD_COUNT> FIELD_NAMES = {"id", "x", "y", "w", "z", "r"};

Status read_field(BoardItemUpdate& u, int field, const Json& v) {
  switch (field) {
    case ID: u.id = ZELVO_TRY(json_to_i64(v)); break;
    case X: u.x = ZELVO_TRY(json_to_f64(v)); break;
    case Y: u.y = ZELVO_TRY(json_to_f64(v)); break;
    case W: u.w = ZELVO_TRY(json_to_f64(v)); break;
    case Z: u.z = ZELVO_TRY(json_to_i64(v)); break;
    // A null r becomes 0 instead of an error; an r left out keeps its default of 0.
    case R: u.r = v.is_null() ? 0.0 : ZELVO_TRY(json_to_f64(v)); break;
  }
  return ok_status();
}

}  // namespace

Json serialize_board_item(const BoardItem& b) {
  Json o = Json::object();
  o["id"] = b.id;
  o["x"] = b.x;
  o["y"] = b.y;
  o["w"] = b.w;
  o["z"] = b.z;
  o["r"] = b.r;
  o["item"] = serialize_item(b.item);
  return o;
}

Result<BoardItemUpdate> read_board_item_update(const Json& value) {
  BoardItemUpdate u;
  if (value.is_array()) {
    // Accepts 5 or 6 elements, since R is 5: [1, 10, 20, 300, 2] gives id 1 at (10, 20), w 300, z
    // 2 and r 0.
    if (value.size() < R || value.size() > FIELD_COUNT)
      return err("invalid length " + std::to_string(value.size()) + ", expected " + UPDATE_RECORD_ARRAY);
    // Positional form: element i is read as field i.
    for (std::size_t i = 0; i < value.size(); ++i) ZELVO_TRY(read_field(u, static_cast<int>(i), value[i]));
    return u;
  }
  if (!value.is_object()) return err(json_type_message(value, UPDATE_RECORD));
  std::array<bool, FIELD_COUNT> seen{};
  for (const auto& [key, v] : value.items()) {
    auto at = std::find(FIELD_NAMES.begin(), FIELD_NAMES.end(), key);
    if (at == FIELD_NAMES.end()) continue;  // other keys are ignored
    int field = static_cast<int>(at - FIELD_NAMES.begin());
    ZELVO_TRY(read_field(u, field, v));
    seen[field] = true;
  }
  // Only id, x, y, w and z are required; the first missing one in that order is named.
  for (int field = ID; field < R; ++field)
    if (!seen[field]) return err(std::string("missing field `") + FIELD_NAMES[field] + "`");
  return u;
}

Result<std::vector<BoardItem>> load_board_items(db::Connection& conn, std::int64_t board_id) {
  auto stmt = ZELVO_TRY(conn.prepare(BOARD_ITEMS_SQL));
  stmt.bind(1, board_id);
  std::vector<BoardItem> items;
  while (ZELVO_TRY(stmt.step())) items.push_back(ZELVO_TRY(map_board_item_row(stmt)));
  return items;
}

Status place_on_board(db::Connection& conn, std::int64_t board_id, std::span<const std::string> item_ids) {
  // For an empty board these stay 0, so pictures start at the origin; for a board with right edge
  // 900, top 50 and highest z 7, left is 1020, top 50 and the first new z is 8.
  double left = 0;
  double top = 0;
  std::int64_t z = 0;
  {
    auto extent = ZELVO_TRY(conn.prepare(BOARD_EXTENT_SQL));
    extent.bind(1, board_id);
    if (ZELVO_TRY(extent.step())) {
      RowReader cols(extent);
      auto right = ZELVO_TRY(cols.opt_real(0));
      auto min_y = ZELVO_TRY(cols.opt_real(1));
      auto max_z = ZELVO_TRY(cols.opt_integer(2));
      if (right) left = *right + PLACED_MARGIN;
      top = min_y.value_or(0);
      z = max_z.value_or(0);
    }
  }
  std::array<double, PLACED_COLUMNS> heights;
  // Each column's next free y; every column starts level with the board's topmost picture.
  heights.fill(top);

  // Every save is read before anything is placed: one in the trash fails the
  // call, as its picture would be hidden until the save came back, and then
  // show beside one placed again meanwhile. An unknown save places nothing
  // but still takes its column.
  std::vector<std::optional<std::pair<double, double>>> sizes;
  sizes.reserve(item_ids.size());
  {
    auto size = ZELVO_TRY(conn.prepare(ITEM_SIZE_SQL));
    for (const auto& item_id : item_ids) {
      ZELVO_TRY(size.reset());
      size.bind(1, item_id);
      if (!ZELVO_TRY(size.step())) {
        // An unknown save keeps an empty slot so later saves stay in their columns.
        sizes.emplace_back();
        continue;
      }
      RowReader cols(size);
      double width = static_cast<double>(ZELVO_TRY(cols.integer(0)));
      double height = static_cast<double>(ZELVO_TRY(cols.integer(1)));
      // Any save in the trash returns before the insert loop, so no picture is placed by this
      // call.
      if (ZELVO_TRY(cols.integer(2)) != 0) return err(SAVE_IN_TRASH);
      sizes.emplace_back(std::pair{width, height});
    }
  }

  auto insert = ZELVO_TRY(conn.prepare(PLACE_ITEM_SQL));
  for (std::size_t k = 0; k < item_ids.size(); ++k) {
    if (!sizes[k]) continue;
    auto [width, height] = *sizes[k];
    // Columns are taken in turn: k = 5 lands in column 1 at x = left + 336, below k = 1.
    std::size_t c = k % PLACED_COLUMNS;
    double x = left + COLUMN_PITCH * static_cast<double>(c);
    double y = heights[c];
    // The height is scaled to PLACED_WIDTH: a 600 by 400 save takes 200, plus the gap 36; a width
    // of 0 is divided as 1.
    heights[c] += height * PLACED_WIDTH / std::max(width, 1.0) + PLACED_GAP;
    // z grows only for placed saves, so each new picture lies above all before it.
    ++z;

    ZELVO_TRY(insert.reset());
    // Every new picture gets width PLACED_WIDTH; r is not among the inserted columns.
    insert.bind(1, board_id).bind(2, item_ids[k]).bind(3, x).bind(4, y).bind(5, PLACED_WIDTH).bind(6, z);
    ZELVO_TRY(insert.execute());
  }
  return ok_status();
}

namespace {

// Every placement of the library, on any board.
Result<std::vector<std::int64_t>> placement_ids(db::Connection& conn) {
  auto stmt = ZELVO_TRY(conn.prepare(PLACEMENT_IDS_SQL));
  std::vector<std::int64_t> ids;
  while (ZELVO_TRY(stmt.step())) ids.push_back(stmt.get_int(0));
  return ids;
}

Answer board_items(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  std::vector<BoardItem> items;
  {
    // The lock is scoped to the read, so serialization runs after it is released.
    auto db = ZELVO_TRY(lock_db(*ctx.state));
    items = ZELVO_TRY(load_board_items(db.conn(), id));
  }
  Json out = Json::array();
  for (const auto& b : items) out.push_back(serialize_board_item(b));
  return out;
}

Answer add_to_board(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto item_ids = ZELVO_TRY(ctx.args.strings("itemIds"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // Any error from place_on_board, such as a save in the trash, is returned as the command's
  // error.
  ZELVO_TRY(db::write_as_one(db.conn(), [&] { return place_on_board(db.conn(), id, item_ids); }));
  return Json(nullptr);
}

Answer update_board_items(CommandContext& ctx) {
  auto value = ZELVO_TRY(ctx.args.value("updates"));
  if (!value.is_array()) return ctx.args.invalid("updates", json_type_message(value, "a sequence"));
  std::vector<BoardItemUpdate> updates;
  updates.reserve(value.size());
  // Every element is parsed before the lock is taken; the first bad one fails the whole call and
  // nothing is written.
  for (const auto& element : value) {
    auto u = read_board_item_update(element);
    if (!u) return ctx.args.invalid("updates", u.error().text);
    updates.push_back(*u);
  }

  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // Prepared once and reset per update inside the single write.
  auto stmt = ZELVO_TRY(db.conn().prepare(UPDATE_BOARD_ITEM_SQL));
  auto& order = BoardWriteOrder::shared();
  ZELVO_TRY(db::write_as_one(db.conn(), [&]() -> Status {
    for (const auto& u : updates) {
      // Geometry sent before what is stored already would move the picture back.
      if (!order.admit(BoardWriteOrder::Target::Placement, db.generation(), u.id, ctx.call.seq)) continue;
      // Updates the order refused are skipped; the rest of the batch still goes ahead.
      ZELVO_TRY(stmt.reset());
      stmt.bind(1, u.x).bind(2, u.y).bind(3, u.w).bind(4, u.z).bind(5, u.r).bind(6, u.id);
      ZELVO_TRY(stmt.execute());
    }
    return ok_status();
  }));
  // Checked after the write has returned, still under the db lock, so the listing sees the
  // placements as written.
  if (order.wants_sweep()) {
    // A failed listing only leaves the sweep to the next write.
    if (auto live = placement_ids(db.conn())) order.keep_placements(db.generation(), *live);
  }
  return Json(nullptr);
}

Answer remove_board_items(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.integers("ids"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  ZELVO_TRY(db::write_each(db.conn(), REMOVE_BOARD_ITEM_SQL, ids, [](auto& stmt, auto id) { stmt.bind(1, id); }));
  // Reached only when every delete succeeded, since an error returns first.
  BoardWriteOrder::shared().forget(BoardWriteOrder::Target::Placement, db.generation(), ids);
  return Json(nullptr);
}

}  // namespace

void register_board_item_commands(CommandTable& table) {
  table.add({"board_items", Runs::Task, NeedsState::Yes, board_items});
  table.add({"add_to_board", Runs::Task, NeedsState::Yes, add_to_board});
  table.add({"update_board_items", Runs::Task, NeedsState::Yes, update_board_items});
  table.add({"remove_board_items", Runs::Task, NeedsState::Yes, remove_board_items});
}

}  // namespace zelvo
