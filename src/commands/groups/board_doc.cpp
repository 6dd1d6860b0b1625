/*
 * Stores and reads a board's document text and sets a board's stickers, all as tasks under the db
 * lock. save_board_doc accepts only text that is one JSON array, then asks the shared
 * BoardWriteOrder whether this call's sequence number is still current for the board's document,
 * answering null without writing when it is not. board_doc returns the stored text or a no-rows
 * error; set_board_stickers stores at most MAX_BOARD_STICKERS strings as compact JSON.
 */
#include "commands/groups/board_doc.h"

#include "commands/groups/boards_write_order.h"
#include "store/app_state.h"
#include "store/row_reader.h"

namespace zelvo {
namespace {

constexpr const char* SAVE_BOARD_DOC_SQL = "UPDATE boards SET doc = ?1 WHERE id = ?2";
constexpr const char* BOARD_DOC_SQL = "SELECT doc FROM boards WHERE id = ?1";
constexpr const char* SET_BOARD_STICKERS_SQL = "UPDATE boards SET stickers = ?1 WHERE id = ?2";

Answer save_board_doc(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto doc = ZELVO_TRY(ctx.args.string("doc"));
  // The shape is checked before the lock is taken, so a rejected document never waits for the db.
  if (!is_json_array_text(doc)) return err(DOC_NOT_A_LIST);

  // The order check below and the UPDATE both happen while this lock is held, so no other write to
  // the board runs between them.
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  // A document sent before the one stored already would undo the later edits.
  if (!BoardWriteOrder::shared().admit(BoardWriteOrder::Target::BoardDoc, db.generation(), id, ctx.call.seq))
    return Json(nullptr);
  auto stmt = ZELVO_TRY(db.conn().prepare(SAVE_BOARD_DOC_SQL));
  // An unknown board id updates no row and still answers null.
  stmt.bind(1, doc).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

Answer board_doc(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(BOARD_DOC_SQL));
  stmt.bind(1, id);
  // An unknown board id gives a db error with code 0 and the no-rows text.
  if (!ZELVO_TRY(stmt.step())) return err(db_error_text(DbError{0, QUERY_RETURNED_NO_ROWS}));
  return Json(ZELVO_TRY(RowReader(stmt).text(0)));
}

Answer set_board_stickers(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto stickers = ZELVO_TRY(ctx.args.strings("stickers"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(SET_BOARD_STICKERS_SQL));
  stmt.bind(1, stickers_json(stickers)).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

}  // namespace

bool is_json_array_text(std::string_view text) {
  // A valid JSON text whose first token is "[" is one array; checked without
  // building the document.
  auto first = text.find_first_not_of(" \t\n\r");
  // Empty or all-blank text fails the first test and is never parsed; Json::accept validates the
  // whole text, trailing content included.
  return first != std::string_view::npos && text[first] == '[' && Json::accept(text);
}

std::string stickers_json(const std::vector<std::string>& stickers) {
  Json kept = Json::array();
  // Stickers beyond the first two are dropped without an error: three given, the first two are
  // kept.
  for (std::size_t i = 0; i < stickers.size() && i < MAX_BOARD_STICKERS; ++i) kept.push_back(stickers[i]);
  // Control characters escaped, every other character written as it is.
  return kept.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void register_board_doc_commands(CommandTable& table) {
  table.add({"board_doc", Runs::Task, NeedsState::Yes, board_doc});
  table.add({"save_board_doc", Runs::Task, NeedsState::Yes, save_board_doc});
  table.add({"set_board_stickers", Runs::Task, NeedsState::Yes, set_board_stickers});
}

}  // namespace zelvo
