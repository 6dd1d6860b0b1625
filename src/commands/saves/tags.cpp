#include "commands/saves/tags.h"

#include "core/command_table.h"
#include "core/json_text.h"
#include "core/unicode.h"
#include "media/palette_text.h"
#include "store/app_state.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

// Tag ids are given once: an insert ignored on the name would still use one up.
constexpr const char* INSERT_TAG_SQL =
    "INSERT INTO tags (name) SELECT ?1 WHERE NOT EXISTS (SELECT 1 FROM tags WHERE name = ?1)";
constexpr const char* TAG_ID_SQL = "SELECT id FROM tags WHERE name = ?1";
constexpr const char* LINK_TAG_SQL = "INSERT OR IGNORE INTO item_tags (item_id, tag_id) VALUES (?1, ?2)";
constexpr const char* STAMP_TAG_SQL = "UPDATE tags SET used_at = ?1 WHERE id = ?2";
constexpr const char* REMOVE_TAG_SQL =
    "DELETE FROM item_tags WHERE item_id = ?1 AND tag_id = (SELECT id FROM tags WHERE name = ?2)";
constexpr const char* RENAME_TAG_SQL = "UPDATE tags SET name = ?1 WHERE id = ?2";
constexpr const char* DELETE_TAG_SQL = "DELETE FROM tags WHERE id = ?1";

// Text from the library as a JSON string; bytes that are not UTF-8 become
// U+FFFD, as the bridge writes them in any other answer.
void append_text(JsonText& out, std::string_view text) {
  if (is_valid_utf8(text)) append_json_string(out, text);
  else append_json_string(out, utf8_lossy(text));
}

void append_string_array(JsonText& out, const std::vector<std::string>& list) {
  out.push_back('[');
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k) out.push_back(',');
    append_text(out, list[k]);
  }
  out.push_back(']');
}

// Every tag as {"id","name","count","usedAt","covers","palettes","trashed"}, written
// straight as JSON text: the tree of a long list cost more than its queries.
Result<JsonText> write_tag_list(db::Connection& conn) {
  auto tags = ZELVO_TRY(conn.prepare(LIST_TAGS_SQL));
  auto covers = ZELVO_TRY(conn.prepare(TAG_COVERS_SQL));
  JsonText out{'['};
  while (ZELVO_TRY(tags.step())) {
    const std::int64_t id = tags.get_int(0);
    if (out.size() > 1) out.push_back(',');
    append_raw(out, "{\"id\":");
    append_json_int(out, id);
    append_raw(out, ",\"name\":");
    append_text(out, tags.get_text(1));
    append_raw(out, ",\"count\":");
    append_json_int(out, tags.get_int(2));
    append_raw(out, ",\"usedAt\":");
    if (auto used_at = tags.get_opt_int(3)) append_json_int(out, *used_at);
    else append_raw(out, "null");
    ZELVO_TRY(covers.reset());
    covers.bind(1, id);
    const auto rows = ZELVO_TRY(map_cover_row(covers));
    append_raw(out, ",\"covers\":[");
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k) out.push_back(',');
      append_text(out, rows[k].first);
    }
    append_raw(out, "],\"palettes\":[");
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k) out.push_back(',');
      append_string_array(out, media::parse_palette(rows[k].second));
    }
    append_raw(out, "],\"trashed\":");
    append_json_int(out, tags.get_int(4));
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

// The tag (made when new) on every save of the list, and its time of use.
Status tag_items(db::Connection& conn, const std::string& name, const std::vector<std::string>& item_ids) {
  {
    auto insert = ZELVO_TRY(conn.prepare(INSERT_TAG_SQL));
    insert.bind(1, name);
    ZELVO_TRY(insert.execute());
  }
  std::int64_t tag_id = 0;
  {
    auto find = ZELVO_TRY(conn.prepare(TAG_ID_SQL));
    find.bind(1, name);
    if (!ZELVO_TRY(find.step())) return err(QUERY_RETURNED_NO_ROWS);
    tag_id = find.get_int(0);
  }
  if (item_ids.empty()) return ok_status();
  auto link = ZELVO_TRY(conn.prepare(LINK_TAG_SQL));
  for (const auto& id : item_ids) {
    ZELVO_TRY(link.reset());
    link.bind(1, id).bind(2, tag_id);
    ZELVO_TRY(link.execute());
  }
  auto stamp = ZELVO_TRY(conn.prepare(STAMP_TAG_SQL));
  stamp.bind(1, now_millis()).bind(2, tag_id);
  ZELVO_TRY(stamp.execute());
  return ok_status();
}

Answer add_tag(CommandContext& ctx) {
  auto item_ids = ZELVO_TRY(ctx.args.strings("itemIds"));
  auto raw_name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  const std::string name = clean_tag_name(raw_name);
  if (name.empty()) return Json(nullptr);
  ZELVO_TRY(db::write_as_one(db.conn(), [&] { return tag_items(db.conn(), name, item_ids); }));
  return Json(nullptr);
}

Answer remove_tag(CommandContext& ctx) {
  auto item_id = ZELVO_TRY(ctx.args.string("itemId"));
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(REMOVE_TAG_SQL));
  stmt.bind(1, item_id).bind(2, name);
  // The tag goes with its last use in the same write: a run ended between the
  // two would leave it listed on no save.
  ZELVO_TRY(db::write_as_one(db.conn(), [&]() -> Status {
    ZELVO_TRY(stmt.execute());
    return prune_tags(db.conn());
  }));
  return Json(nullptr);
}

Answer list_tags(CommandContext& ctx) {
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto& conn = db.conn();
  // One read transaction: one snapshot for the list and its covers, and the
  // file's read lock taken once instead of again for each tag's covers.
  ZELVO_TRY(conn.exec("BEGIN"));
  auto text = write_tag_list(conn);
  // Nothing was written: ending it either way only lets the snapshot go.
  if (!sqlite3_get_autocommit(conn.raw()) && !conn.exec("COMMIT").ok()) (void)conn.exec("ROLLBACK");
  if (!text.ok()) return text.take_error();
  if (ctx.call.takes_written) return written_json(std::move(*text));
  return Json::parse(*text);
}

Answer rename_tag(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(RENAME_TAG_SQL));
  stmt.bind(1, trim_white_space(name)).bind(2, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

Answer delete_tag(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.integer("id"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(DELETE_TAG_SQL));
  stmt.bind(1, id);
  ZELVO_TRY(stmt.execute());
  return Json(nullptr);
}

}  // namespace

Status prune_tags(db::Connection& conn) {
  auto stmt = ZELVO_TRY(conn.prepare(PRUNE_TAGS_SQL));
  ZELVO_TRY(stmt.execute());
  return ok_status();
}

std::string clean_tag_name(std::string_view name) {
  std::string_view t = trim_white_space(name);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  return std::string(trim_white_space(t));
}

void register_tag_commands(CommandTable& table) {
  table.add({"add_tag", Runs::Task, NeedsState::Yes, add_tag});
  table.add({"remove_tag", Runs::Task, NeedsState::Yes, remove_tag});
  table.add({"list_tags", Runs::Task, NeedsState::Yes, list_tags});
  table.add({"rename_tag", Runs::Task, NeedsState::Yes, rename_tag});
  table.add({"delete_tag", Runs::Task, NeedsState::Yes, delete_tag});
}

}  // namespace zelvo
