#include "commands/saves/tags.h"

#include "commands/saves/item_record.h"
#include "core/command_table.h"
#include "core/unicode.h"
#include "media/palette_text.h"
#include "store/app_state.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

constexpr const char* INSERT_TAG_SQL = "INSERT OR IGNORE INTO tags (name) VALUES (?1)";
constexpr const char* TAG_ID_SQL = "SELECT id FROM tags WHERE name = ?1";
constexpr const char* LINK_TAG_SQL = "INSERT OR IGNORE INTO item_tags (item_id, tag_id) VALUES (?1, ?2)";
constexpr const char* STAMP_TAG_SQL = "UPDATE tags SET used_at = ?1 WHERE id = ?2";
constexpr const char* REMOVE_TAG_SQL =
    "DELETE FROM item_tags WHERE item_id = ?1 AND tag_id = (SELECT id FROM tags WHERE name = ?2)";
constexpr const char* RENAME_TAG_SQL = "UPDATE tags SET name = ?1 WHERE id = ?2";
constexpr const char* DELETE_TAG_SQL = "DELETE FROM tags WHERE id = ?1";

struct TagSummary {
  std::int64_t id = 0;
  std::string name;
  std::int64_t count = 0;
  std::optional<std::int64_t> used_at;
  std::vector<std::string> covers;
  std::vector<std::vector<std::string>> palettes;
};

TagSummary map_tag_row(const db::Statement& row) {
  TagSummary t;
  t.id = row.get_int(0);
  t.name = row.get_text(1);
  t.count = row.get_int(2);
  t.used_at = row.get_opt_int(3);
  return t;
}

Json serialize_tag(const TagSummary& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["name"] = t.name;
  j["count"] = t.count;
  j["usedAt"] = t.used_at ? Json(*t.used_at) : Json(nullptr);
  j["covers"] = t.covers;
  serialize_palettes(j, t.palettes);
  return j;
}

Answer add_tag(CommandContext& ctx) {
  auto item_ids = ZELVO_TRY(ctx.args.strings("itemIds"));
  auto raw_name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  const std::string name = clean_tag_name(raw_name);
  if (name.empty()) return Json(nullptr);
  auto& conn = db.conn();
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
  if (item_ids.empty()) return Json(nullptr);
  auto link = ZELVO_TRY(conn.prepare(LINK_TAG_SQL));
  for (const auto& id : item_ids) {
    ZELVO_TRY(link.reset());
    link.bind(1, id).bind(2, tag_id);
    ZELVO_TRY(link.execute());
  }
  auto stamp = ZELVO_TRY(conn.prepare(STAMP_TAG_SQL));
  stamp.bind(1, now_millis()).bind(2, tag_id);
  ZELVO_TRY(stamp.execute());
  return Json(nullptr);
}

Answer remove_tag(CommandContext& ctx) {
  auto item_id = ZELVO_TRY(ctx.args.string("itemId"));
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto stmt = ZELVO_TRY(db.conn().prepare(REMOVE_TAG_SQL));
  stmt.bind(1, item_id).bind(2, name);
  ZELVO_TRY(stmt.execute());
  ZELVO_TRY(prune_tags(db.conn()));
  return Json(nullptr);
}

Answer list_tags(CommandContext& ctx) {
  auto db = ZELVO_TRY(lock_db(*ctx.state));
  auto& conn = db.conn();
  std::vector<TagSummary> tags;
  {
    auto stmt = ZELVO_TRY(conn.prepare(LIST_TAGS_SQL));
    while (ZELVO_TRY(stmt.step())) tags.push_back(map_tag_row(stmt));
  }
  auto covers = ZELVO_TRY(conn.prepare(TAG_COVERS_SQL));
  for (auto& tag : tags) {
    ZELVO_TRY(covers.reset());
    covers.bind(1, tag.id);
    for (auto& [cover, palette] : ZELVO_TRY(map_cover_row(covers))) {
      tag.covers.push_back(std::move(cover));
      tag.palettes.push_back(media::parse_palette(palette));
    }
  }
  Json out = Json::array();
  for (const auto& tag : tags) out.push_back(serialize_tag(tag));
  return out;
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
