#include "store/library_db.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/error_text.h"
#include "media/decode.h"
#include "media/palette.h"
#include "media/palette_text.h"
#include "store/app_state.h"
#include "store/leftovers.h"
#include "store/store_helpers.h"

namespace zelvo {

const char* const SCHEMA_SQL = R"SQL(
CREATE TABLE IF NOT EXISTS items (
  id          TEXT PRIMARY KEY,
  title       TEXT NOT NULL DEFAULT '',
  ext         TEXT NOT NULL,
  thumb_ext   TEXT NOT NULL DEFAULT 'jpg',
  width       INTEGER NOT NULL,
  height      INTEGER NOT NULL,
  size_bytes  INTEGER NOT NULL,
  hash        TEXT NOT NULL,
  palette     TEXT NOT NULL DEFAULT '[]',
  note        TEXT NOT NULL DEFAULT '',
  source_url  TEXT NOT NULL DEFAULT '',
  favorite    INTEGER NOT NULL DEFAULT 0,
  created_at  INTEGER NOT NULL,
  deleted_at  INTEGER
);
CREATE INDEX IF NOT EXISTS idx_items_created ON items(created_at);
CREATE INDEX IF NOT EXISTS idx_items_hash ON items(hash);

CREATE TABLE IF NOT EXISTS tags (
  id    INTEGER PRIMARY KEY,
  name  TEXT NOT NULL UNIQUE COLLATE NOCASE
);

CREATE TABLE IF NOT EXISTS item_tags (
  item_id  TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  tag_id   INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  PRIMARY KEY (item_id, tag_id)
);

CREATE TABLE IF NOT EXISTS collections (
  id          INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  created_at  INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS collection_items (
  collection_id  INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  item_id        TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  added_at       INTEGER NOT NULL,
  PRIMARY KEY (collection_id, item_id)
);

CREATE TABLE IF NOT EXISTS boards (
  id          INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  created_at  INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS board_items (
  id        INTEGER PRIMARY KEY,
  board_id  INTEGER NOT NULL REFERENCES boards(id) ON DELETE CASCADE,
  item_id   TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  x         REAL NOT NULL,
  y         REAL NOT NULL,
  w         REAL NOT NULL,
  z         INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_board_items_board ON board_items(board_id);
)SQL";

const char* const EXTRA_INDEXES_SQL = R"SQL(
CREATE INDEX IF NOT EXISTS idx_collection_items_item ON collection_items(item_id);
CREATE INDEX IF NOT EXISTS idx_collection_items_added ON collection_items(collection_id, added_at, item_id);
CREATE INDEX IF NOT EXISTS idx_collections_parent ON collections(parent_id);
-- A tag's saves by tag id: its covers and count, and the cascade when it is deleted.
CREATE INDEX IF NOT EXISTS idx_item_tags_tag ON item_tags(tag_id, item_id);
-- A tag's covers read from the index alone: each of its saves' date, state,
-- thumbnail and palette, without the save's row.
CREATE INDEX IF NOT EXISTS idx_items_covers ON items(id, created_at, deleted_at, thumb_ext, palette);
-- A board's layout tiles read from the indexes alone, without the rows.
CREATE INDEX IF NOT EXISTS idx_items_tiles ON items(id, deleted_at, thumb_ext, width, height);
CREATE INDEX IF NOT EXISTS idx_board_items_tiles ON board_items(board_id, z, item_id, x, y, w);
-- A save's pictures on boards: deleting the save (the cascade) finds them here,
-- not by reading every picture of every board once per save.
CREATE INDEX IF NOT EXISTS idx_board_items_item ON board_items(item_id);
)SQL";
const char* const EXTRA_INDEX_NAMES[] = {"idx_collection_items_item", "idx_collection_items_added",
                                         "idx_collections_parent",    "idx_item_tags_tag",
                                         "idx_items_covers",          "idx_items_tiles",
                                         "idx_board_items_tiles",     "idx_board_items_item",
                                         nullptr};

namespace {

struct Migration {
  const char* guard;
  const char* statements;
};

// Run in order at every open; each runs once, when its guard finds no column.
// One column a step, so that a step cut short is found and run again.
constexpr Migration MIGRATIONS[] = {
    {"SELECT 1 FROM pragma_table_info('items') WHERE name = 'view_count'",
     "ALTER TABLE items ADD COLUMN view_count INTEGER NOT NULL DEFAULT 0;"},
    {"SELECT 1 FROM pragma_table_info('items') WHERE name = 'reviewed_at'",
     "ALTER TABLE items ADD COLUMN reviewed_at INTEGER;"},
    {"SELECT 1 FROM pragma_table_info('collections') WHERE name = 'parent_id'",
     "ALTER TABLE collections ADD COLUMN parent_id INTEGER REFERENCES collections(id) ON DELETE CASCADE;"},
    // Older builds added it in one step with parent_id, outside a
    // transaction: a run killed between the two left it out.
    {"SELECT 1 FROM pragma_table_info('collections') WHERE name = 'cover_item'",
     "ALTER TABLE collections ADD COLUMN cover_item TEXT;"},
    {"SELECT 1 FROM pragma_table_info('boards') WHERE name = 'stickers'",
     "ALTER TABLE boards ADD COLUMN stickers TEXT NOT NULL DEFAULT '[]';"},
    {"SELECT 1 FROM pragma_table_info('boards') WHERE name = 'doc'",
     "ALTER TABLE boards ADD COLUMN doc TEXT NOT NULL DEFAULT '[]';"},
    {"SELECT 1 FROM pragma_table_info('board_items') WHERE name = 'r'",
     "ALTER TABLE board_items ADD COLUMN r REAL NOT NULL DEFAULT 0;"},
    {"SELECT 1 FROM pragma_table_info('tags') WHERE name = 'used_at'",
     "ALTER TABLE tags ADD COLUMN used_at INTEGER;"
     "UPDATE tags SET used_at = (SELECT max(i.created_at) FROM item_tags it JOIN items i ON i.id = it.item_id WHERE "
     "it.tag_id = tags.id);"},
};

// The tables whose ids the page holds past a row's life: an undo card, a
// board's connector on a picture, a write still on its way. An id given again
// would send them to the newcomer, so these get AUTOINCREMENT: within a
// library an id is given once. The schema script keeps its first form; this
// step rebuilds the tables after the columns are in, for new and old files
// alike, so both end the same.
constexpr const char* ONCE_ONLY_ID_TABLES[] = {"collections", "boards", "board_items", "tags"};
constexpr const char* ONCE_ONLY_GUARD_SQL =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 AND sql LIKE '%AUTOINCREMENT%'";
constexpr const char* TABLE_SQL = "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1";
constexpr const char* COMPANIONS_SQL =
    "SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ?1 AND sql IS NOT NULL "
    "ORDER BY rowid";
constexpr std::string_view ROWID_KEY = "INTEGER PRIMARY KEY";

constexpr const char* PALETTE_ROWS_SQL = "SELECT id, id || '.' || thumb_ext FROM items";
constexpr const char* PALETTE_UPDATE_SQL = "UPDATE items SET palette = ?1 WHERE id = ?2";

// One upgrade step as one transaction: a step that fails or is killed part
// way leaves the file as it was, and the next open runs all of it again. Its
// guard is read first without the write lock, so an open with nothing to
// upgrade neither waits for nor fails on another program's open write; a step
// to run reads it again under the lock, as another open may have run it since.
template <class Done, class Apply>
Status upgrade_step(db::Connection& conn, Done done_already, Apply apply) {
  if (ZELVO_TRY(done_already())) return ok_status();
  ZELVO_TRY(conn.exec("BEGIN IMMEDIATE"));
  Status done = [&]() -> Status {
    if (ZELVO_TRY(done_already())) return ok_status();
    return apply();
  }();
  if (done.ok()) done = conn.exec("COMMIT");
  if (!done.ok() && !sqlite3_get_autocommit(conn.raw())) (void)conn.exec("ROLLBACK");
  return done;
}

Result<std::vector<std::string>> texts_for(db::Connection& conn, const char* sql, const std::string& name) {
  auto stmt = ZELVO_TRY(conn.prepare(sql));
  stmt.bind(1, name);
  std::vector<std::string> out;
  while (ZELVO_TRY(stmt.step())) out.push_back(stmt.get_text(0));
  return out;
}

// The table made again as it stands, with AUTOINCREMENT on its id: the same
// columns, defaults and references, every row with its id, and its indexes
// and triggers. SQLite seeds the counter from the largest id copied.
Status give_ids_once(db::Connection& conn, const std::string& table) {
  auto found = ZELVO_TRY(texts_for(conn, TABLE_SQL, table));
  const auto companions = ZELVO_TRY(texts_for(conn, COMPANIONS_SQL, table));
  std::string create = found.empty() ? std::string() : found.front();
  const auto columns = create.find('(');
  const auto key = create.find(ROWID_KEY);
  if (columns == std::string::npos || key == std::string::npos) return err("table " + table + " has no integer id");
  create.insert(key + ROWID_KEY.size(), " AUTOINCREMENT");
  const std::string copy = table + "_ids_once";
  create.replace(0, columns, "CREATE TABLE \"" + copy + "\" ");
  ZELVO_TRY(conn.exec(create.c_str()));
  ZELVO_TRY(conn.exec(("INSERT INTO \"" + copy + "\" SELECT * FROM \"" + table + "\";"
                       "DROP TABLE \"" + table + "\";"
                       "ALTER TABLE \"" + copy + "\" RENAME TO \"" + table + "\";")
                          .c_str()));
  for (const auto& sql : companions) ZELVO_TRY(conn.exec(sql.c_str()));
  return ok_status();
}

Status run_upgrade_steps(db::Connection& conn) {
  for (const Migration& m : MIGRATIONS) {
    ZELVO_TRY(upgrade_step(
        conn,
        [&]() -> Result<bool> {
          auto guard = ZELVO_TRY(conn.prepare(m.guard));
          return guard.step();
        },
        [&] { return conn.exec(m.statements); }));
  }
  for (const std::string table : ONCE_ONLY_ID_TABLES) {
    ZELVO_TRY(upgrade_step(
        conn, [&]() -> Result<bool> { return !ZELVO_TRY(texts_for(conn, ONCE_ONLY_GUARD_SQL, table)).empty(); },
        [&] { return give_ids_once(conn, table); }));
  }
  return ok_status();
}

Status run_migrations(db::Connection& conn) {
  // A rebuild drops the table it copied: with foreign keys on, the drop would
  // delete every row that refers to it (memberships, placements, tag links).
  ZELVO_TRY(conn.exec("PRAGMA foreign_keys = OFF"));
  Status done = run_upgrade_steps(conn);
  Status on = conn.exec("PRAGMA foreign_keys = ON");
  return done.ok() ? on : done;
}

bool exists_nofollow(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

Status create_library_dirs(const std::filesystem::path& library_dir) {
  for (const char* sub : {ORIGINALS_DIR, THUMBS_DIR}) {
    std::error_code ec;
    std::filesystem::create_directories(library_dir / sub, ec);
    if (ec) return err(io_error_text(IoError::from_code(ec)));
  }
  return ok_status();
}

std::filesystem::path library_db_path(const std::filesystem::path& library_dir) {
  return library_db_path(library_dir, ::rename);
}

std::filesystem::path library_db_path(const std::filesystem::path& library_dir,
                                      int (*rename_file)(const char*, const char*)) {
  const auto path = library_dir / DB_FILE;
  if (exists_nofollow(path)) return path;
  const auto legacy = library_dir / LEGACY_DB_FILE;
  if (!exists_nofollow(legacy)) return path;
  // The companions go first and the database file last: its rename is the
  // step that makes the new name the library. A run ended before it leaves
  // the legacy file to be moved again, never a new file without its
  // journal's last writes.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path from = legacy.string() + suffix;
    const std::filesystem::path to = path.string() + suffix;
    if (exists_nofollow(from) && rename_file(from.c_str(), to.c_str()) == 0) moved.emplace_back(from, to);
  }
  if (rename_file(legacy.c_str(), path.c_str()) == 0) return path;
  // Not movable: the library stays under its legacy name, with its journal,
  // rather than a new empty one taking its place.
  for (const auto& [from, to] : moved) rename_file(to.c_str(), from.c_str());
  return legacy;
}

Status refresh_palettes(db::Connection& conn, const std::filesystem::path& thumbs) {
  {
    auto version = ZELVO_TRY(conn.prepare("PRAGMA user_version"));
    if (ZELVO_TRY(version.step()) && version.get_int(0) >= PALETTE_USER_VERSION) return ok_status();
  }
  std::vector<std::pair<std::string, std::string>> rows;
  {
    auto select = ZELVO_TRY(conn.prepare(PALETTE_ROWS_SQL));
    rows = ZELVO_TRY(map_cover_row(select));
  }
  auto update = ZELVO_TRY(conn.prepare(PALETTE_UPDATE_SQL));
  for (const auto& [id, file] : rows) {
    auto picture = media::open_image_file(thumbs / file);
    if (!picture) continue;  // a missing or broken thumbnail keeps its palette
    const std::string palette = media::palette_json(media::image_palette(*picture));
    ZELVO_TRY(update.reset());
    ZELVO_TRY(update.bind(1, palette).bind(2, id).execute());
  }
  return conn.exec("PRAGMA user_version = 3");
}

Result<db::Connection> open_library_db(const std::filesystem::path& db_path) {
  auto conn = ZELVO_TRY(db::Connection::open(db_path, db::Connection::Mode::ReadWriteCreate));
  ZELVO_TRY(conn.exec("PRAGMA journal_mode = WAL"));
  ZELVO_TRY(conn.exec("PRAGMA foreign_keys = ON"));
  ZELVO_TRY(conn.exec(SCHEMA_SQL));
  ZELVO_TRY(run_migrations(conn));
  ZELVO_TRY(conn.exec(EXTRA_INDEXES_SQL));
  // Group summaries read pages all over a big library; SQLite's default 2 MiB
  // cache made them re-read the file on every call.
  ZELVO_TRY(conn.exec("PRAGMA cache_size = -65536"));
  auto refreshed = refresh_palettes(conn, db_path.parent_path() / THUMBS_DIR);
  if (!refreshed) std::fprintf(stderr, "palette refresh failed: %s\n", refreshed.error().text.c_str());
  return conn;
}

Result<db::Connection> open_library_database(const std::filesystem::path& library_dir) {
  auto conn = ZELVO_TRY(open_library_db(library_db_path(library_dir)));
  // A run killed in the middle of an import or a deletion left hidden files.
  auto swept = sweep_library_leftovers(conn, library_dir);
  if (!swept) return swept.take_error();
  return conn;
}

}  // namespace zelvo
