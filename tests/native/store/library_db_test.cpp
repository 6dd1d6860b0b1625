/*
 * Tests opening the library database. A new file must get the final schema. Older files are
 * upgraded step by step and keep every row, id and reference. Files under the legacy name move to
 * the new name without losing a write still in the journal. The palette refresh and folder
 * creation report their failures. The fixture gives each test a fresh temporary folder holding the
 * library folders. Its static helpers read results back as lists of text, such as schema
 * declarations, rows and the stored schema text, so two databases can be compared whole.
 * old_database and todays_database build files at chosen schema versions for the opener to
 * upgrade.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "media/encode.h"
#include "media/picture.h"
#include "store/app_state.h"
#include "store/library_db.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, made in SetUp and removed with its contents in TearDown.
class LibraryDbTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in the array in place, so dir takes the name of the folder it
  // actually made.
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-libdb-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    // Later tests write thumbnails into dir / "thumbs", so the library folders must exist before
    // any test body runs.
    ASSERT_TRUE(create_library_dirs(dir).ok());
  }
  // Runs after a failed ASSERT too, so no temporary folder stays behind.
  void TearDown() override { fs::remove_all(dir); }

  // Returns column 0 of every row as text. A statement that fails to prepare is recorded as a test
  // failure and gives an empty list, not a crash.
  static std::vector<std::string> texts(db::Connection& conn, const std::string& sql) {
    auto q = conn.prepare(sql);
    EXPECT_TRUE(q.ok()) << sql;
    std::vector<std::string> out;
    while (q.ok() && *q->step()) out.push_back(q->get_text(0));
    return out;
  }
  // Reads column 0 of the first row only. It expects the query to give at least one row.
  static std::int64_t integer(db::Connection& conn, const std::string& sql) {
    auto q = conn.prepare(sql);
    EXPECT_TRUE(q.ok()) << sql;
    EXPECT_TRUE(*q->step());
    return q->get_int(0);
  }
  // Column names in declared order, each followed by one space, so "id name " for two columns; the
  // expected strings below end with that space.
  static std::string columns(db::Connection& conn, const std::string& table) {
    std::string out;
    for (const auto& c : texts(conn, "SELECT name FROM pragma_table_info('" + table + "')")) out += c + " ";
    return out;
  }
  // A database made by the schema script alone, as the first versions left it.
  db::Connection old_database(int user_version) {
    // Opens under DB_FILE, the name open_library_database uses, so a later open finds this file.
    auto conn = db::Connection::open(dir / DB_FILE);
    EXPECT_TRUE(conn.ok());
    // Only the base script runs here, with no column migrations, so the file has the columns of
    // the first versions.
    EXPECT_TRUE(conn->exec(SCHEMA_SQL).ok());
    // The version the opener reads to decide which steps are still due.
    EXPECT_TRUE(conn->exec(("PRAGMA user_version = " + std::to_string(user_version)).c_str()).ok());
    return std::move(conn).value();
  }

  // A database as the current build leaves it: the script, every column
  // migration in its order, and the extra indexes.
  db::Connection todays_database() {
    // Starts from version 3, then adds by hand the columns the opener adds. The result looks
    // current except for the id counters, which the upgrade tests expect the opener to rebuild.
    auto conn = old_database(3);
    EXPECT_TRUE(conn.exec("ALTER TABLE items ADD COLUMN view_count INTEGER NOT NULL DEFAULT 0;"
                          "ALTER TABLE items ADD COLUMN reviewed_at INTEGER;"
                          "ALTER TABLE collections ADD COLUMN parent_id INTEGER REFERENCES collections(id) "
                          "ON DELETE CASCADE;"
                          "ALTER TABLE collections ADD COLUMN cover_item TEXT;"
                          "ALTER TABLE boards ADD COLUMN stickers TEXT NOT NULL DEFAULT '[]';"
                          "ALTER TABLE boards ADD COLUMN doc TEXT NOT NULL DEFAULT '[]';"
                          "ALTER TABLE board_items ADD COLUMN r REAL NOT NULL DEFAULT 0;"
                          "ALTER TABLE tags ADD COLUMN used_at INTEGER;")
                    .ok());
    // Without these indexes the declaration and stored-text comparisons with a new file would
    // differ.
    EXPECT_TRUE(conn.exec(EXTRA_INDEXES_SQL).ok());
    return conn;
  }
  // Leaves out SQLite's own tables, such as sqlite_sequence, whose rows depend on past inserts
  // rather than on the schema.
  static std::vector<std::string> tables(db::Connection& conn) {
    return texts(conn, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  }
  // What a table declares: its columns (type, NOT NULL, default, key), its
  // references and its indexes, table by table.
  static std::vector<std::string> declarations(db::Connection& conn) {
    // Each line starts with the table name and a kind word, so two databases compare line by line.
    // The index query joins every index with its columns and groups them, so an index over two
    // columns gives "t index name 0 a,b".
    std::vector<std::string> out;
    for (const auto& t : tables(conn)) {
      for (const char* sql :
           {"SELECT '{t} column ' || name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '-') "
            "|| ' ' || pk FROM pragma_table_info('{t}')",
            "SELECT '{t} reference ' || \"from\" || ' ' || \"table\" || '.' || \"to\" || ' ' || on_delete "
            "FROM pragma_foreign_key_list('{t}')",
            "SELECT '{t} index ' || l.name || ' ' || l.\"unique\" || ' ' || group_concat(c.name) "
            "FROM pragma_index_list('{t}') l, pragma_index_info(l.name) c GROUP BY l.name ORDER BY l.name"}) {
        std::string query = sql;
        // Replaces every "{t}" in the template with the table name, searching again from the start
        // after each replacement.
        for (auto at = query.find("{t}"); at != std::string::npos; at = query.find("{t}")) query.replace(at, 3, t);
        for (auto& line : texts(conn, query)) out.push_back(std::move(line));
      }
    }
    return out;
  }
  // Every row of every table, each value quoted, in a fixed order.
  static std::vector<std::string> rows(db::Connection& conn) {
    std::vector<std::string> out;
    for (const auto& t : tables(conn)) {
      std::string values;
      for (const auto& c : texts(conn, "SELECT name FROM pragma_table_info('" + t + "')"))
        values += (values.empty() ? "" : " || '|' || ") + std::string("quote(") + c + ")";
      // Ordering by the whole joined line makes the list independent of row storage order.
      for (auto& row : texts(conn, "SELECT '" + t + " ' || " + values + " FROM " + t + " ORDER BY 1"))
        out.push_back(std::move(row));
    }
    return out;
  }
  // The whole file as stored: every schema entry's text and every row.
  static std::vector<std::string> stored(db::Connection& conn) {
    // Compares the exact CREATE text of every table, index and trigger as SQLite stores it, not
    // just its effect, so two files built different ways must have been given the same statements.
    auto out = texts(conn, "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY 1");
    for (auto& row : rows(conn)) out.push_back(std::move(row));
    return out;
  }

  // Set in SetUp; several tests remove it and build it again.
  fs::path dir;
};

// Opens an empty folder, which makes a new database file.
TEST_F(LibraryDbTest, ANewDatabaseHasTheFinalSchemaAndNeedsNoRefresh) {
  ::testing::internal::CaptureStderr();
  // Stderr is captured around the open so the test can check that a new database prints nothing,
  // such as a refresh message.
  auto conn = open_library_database(dir);
  std::string err_out = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  EXPECT_EQ(err_out, "");
  // The new file name, not the legacy "nilu.sqlite".
  EXPECT_TRUE(fs::exists(dir / "fyx.sqlite"));
  // The tables whose ids are given once were made again after the script
  // (they are listed later), and SQLite keeps their counters in its own table.
  EXPECT_EQ(texts(*conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"board_items", "boards", "collection_items", "collections", "item_tags", "items",
                                      "sqlite_sequence", "tags"}));
  // Indexes that SQLite makes itself for keys have NULL sql, so only declared ones are listed.
  // rowid order is creation order, which fixes the order the schema made them in.
  EXPECT_EQ(texts(*conn, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
            (std::vector<std::string>{"idx_items_created", "idx_items_hash", "idx_board_items_board",
                                      "idx_collection_items_item", "idx_collection_items_added",
                                      "idx_collections_parent", "idx_item_tags_tag", "idx_items_covers",
                                      "idx_items_tiles", "idx_board_items_tiles", "idx_board_items_item"}));
  EXPECT_EQ(columns(*conn, "items"),
            "id title ext thumb_ext width height size_bytes hash palette note source_url favorite created_at "
            "deleted_at view_count reviewed_at ");
  EXPECT_EQ(columns(*conn, "collections"), "id name created_at parent_id cover_item ");
  EXPECT_EQ(columns(*conn, "boards"), "id name created_at stickers doc ");
  EXPECT_EQ(columns(*conn, "board_items"), "id board_id item_id x y w z r ");
  EXPECT_EQ(columns(*conn, "tags"), "id name used_at ");
  // A new database is already at the last version, so no refresh runs on its next open.
  EXPECT_EQ(integer(*conn, "PRAGMA user_version"), 3);
  EXPECT_EQ(texts(*conn, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // On, so ON DELETE CASCADE works on this connection.
  EXPECT_EQ(integer(*conn, "PRAGMA foreign_keys"), 1);
}

// Starts from version 3 with three items' worth of rows, and opens twice to check that the upgrade
// runs only once.
TEST_F(LibraryDbTest, AnOldDatabaseIsMigratedOnceAndTagsGetTheirLastUse) {
  {
    // The tag links are inserted before used_at exists, so only the upgrade can fill it.
    auto old = old_database(3);
    ASSERT_TRUE(old.exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at, deleted_at) VALUES "
                         "('a','jpg',1,1,1,'h',100,NULL), ('b','jpg',1,1,1,'h',300,5);"
                         "INSERT INTO tags (id, name) VALUES (1,'both'), (2,'none'), (3,'one');"
                         "INSERT INTO item_tags VALUES ('a',1), ('b',1), ('a',3);")
                    .ok());
  }
  std::string schema_after_first;
  {
    auto conn = open_library_database(dir);
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    EXPECT_EQ(columns(*conn, "items"),
              "id title ext thumb_ext width height size_bytes hash palette note source_url favorite created_at "
              "deleted_at view_count reviewed_at ");
    // The trashed save counts too; a tag that no save carries stays NULL.
    EXPECT_EQ(texts(*conn, "SELECT name || '=' || ifnull(used_at, 'null') FROM tags ORDER BY id"),
              (std::vector<std::string>{"both=300", "none=null", "one=100"}));
    for (const auto& s : texts(*conn, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL")) schema_after_first += s;
    // Any value the second open writes over would show; the count below expects all 3 to still be
    // 7.
    ASSERT_TRUE(conn->exec("UPDATE tags SET used_at = 7").ok());
  }
  auto again = open_library_database(dir);
  ASSERT_TRUE(again.ok());
  std::string schema_after_second;
  for (const auto& s : texts(*again, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL")) schema_after_second += s;
  // The second open leaves the schema text as it is.
  EXPECT_EQ(schema_after_first, schema_after_second);
  EXPECT_EQ(integer(*again, "SELECT count(*) FROM tags WHERE used_at = 7"), 3);
}

// A legacy file and its empty companions are moved to the new names just by asking for the path.
TEST_F(LibraryDbTest, LegacyFilesTakeTheNewNames) {
  {
    // Made with no WAL and at the default version, so the later open also has to upgrade it.
    auto conn = db::Connection::open(dir / "nilu.sqlite");
    ASSERT_TRUE(conn->exec(SCHEMA_SQL).ok());
    ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                           "VALUES ('kept', 'png', 1, 1, 1, 'h', 1)")
                    .ok());
  }
  // Companions as SQLite leaves them after a clean close in WAL mode: empty.
  std::ofstream(dir / "nilu.sqlite-wal").flush();
  std::ofstream(dir / "nilu.sqlite-shm").flush();

  // The call both gives the path and performs the renames, so the checks below look at the folder
  // afterwards.
  EXPECT_EQ(library_db_path(dir), dir / "fyx.sqlite");
  for (const char* f : {"fyx.sqlite", "fyx.sqlite-wal", "fyx.sqlite-shm"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  for (const char* f : {"nilu.sqlite", "nilu.sqlite-wal", "nilu.sqlite-shm"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
  auto conn = open_library_database(dir);
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  // The row written under the old name is read through the new one.
  EXPECT_EQ(texts(*conn, "SELECT id FROM items"), std::vector<std::string>{"kept"});
}

// A legacy library whose last write is still in its journal, as a run that
// was killed leaves it: the files copied aside while a connection holds them.
void legacy_library_with_journal(const fs::path& dir) {
  // The live connection works in a scratch folder, so its own files are never the ones the test
  // renames.
  const fs::path scratch = dir / "scratch";
  fs::create_directories(scratch);
  auto conn = db::Connection::open(scratch / "nilu.sqlite");
  ASSERT_TRUE(conn.ok());
  // With automatic checkpoints off, every write stays in the -wal file until one is asked for.
  ASSERT_TRUE(conn->exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;").ok());
  ASSERT_TRUE(conn->exec(SCHEMA_SQL).ok());
  // Puts the schema into the main file and empties the journal, so the next insert is the only
  // thing in it.
  ASSERT_TRUE(conn->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
  ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                         "VALUES ('last', 'png', 1, 1, 1, 'h', 1)")
                  .ok());
  // Proves the row is only in the journal. If the journal were empty, the test could not tell a
  // lost journal from a kept one.
  ASSERT_GT(fs::file_size(scratch / "nilu.sqlite-wal"), 0u);
  // Copies just the database and its journal, not the -shm file, while the connection is still
  // open. This is the state a killed run leaves.
  for (const char* f : {"nilu.sqlite", "nilu.sqlite-wal"}) fs::copy_file(scratch / f, dir / f);
}

// Renames as ::rename until the call numbered `rename_stop`, which ends the
// run (thrown).
int renames_done = 0;
// Counters shared with stopping_rename. Each run of the test loop resets renames_done.
int rename_stop = 0;
// Thrown rather than returned, so the caller gets no chance to clean up, much as when the process
// dies.
struct RunEnded {};
// The rename whose number matches rename_stop never happens. With rename_stop 2, the first rename
// is done and the run ends before the second.
int stopping_rename(const char* from, const char* to) {
  if (++renames_done == rename_stop) throw RunEnded{};
  return ::rename(from, to);
}
// Renames as ::rename, but the database file itself cannot be moved.
int database_unmovable(const char* from, const char* to) {
  // Only the main database file fails; the -wal and -shm files still move.
  if (fs::path(from).filename() == "nilu.sqlite") {
    // A failure as ::rename reports it: -1 with errno set.
    errno = EACCES;
    return -1;
  }
  return ::rename(from, to);
}

// Ends the move before the first, second or third rename. With only two legacy files present, a
// third rename may never come, so the last run can finish.
TEST_F(LibraryDbTest, AMoveToTheNewNameEndedAtAnyStepKeepsTheJournalsLastWrite) {
  for (int stop = 1; stop <= 3; ++stop) {
    SCOPED_TRACE("the run ended at rename " + std::to_string(stop) + " (if there is one)");
    // Each run begins from a new folder, so nothing moved by an earlier run is left.
    fs::remove_all(dir);
    ASSERT_TRUE(create_library_dirs(dir).ok());
    legacy_library_with_journal(dir);
    renames_done = 0;
    rename_stop = stop;
    try {
      // The path is ignored: only the renames done before the stop matter.
      library_db_path(dir, stopping_rename);
    } catch (const RunEnded&) {
    }

    auto conn = open_library_database(dir);
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    // The row that was only in the journal is still seen, so the main file and its journal were
    // never left under different names.
    EXPECT_EQ(texts(*conn, "SELECT id FROM items"), std::vector<std::string>{"last"});
  }
}

TEST_F(LibraryDbTest, ALegacyFileThatCannotBeRenamedIsOpenedWhereItIs) {
  legacy_library_with_journal(dir);
  // The fallback is to keep the legacy name.
  const fs::path path = library_db_path(dir, database_unmovable);
  EXPECT_EQ(path, dir / "nilu.sqlite");
  // The journal must not move to the new name alone, or its last write would be cut off from the
  // file it belongs to.
  EXPECT_FALSE(fs::exists(dir / "fyx.sqlite-wal"));
  // Opens the returned path directly, as a caller of library_db_path would.
  auto conn = open_library_db(path);
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  // The journal's write is still found beside the unmoved file.
  EXPECT_EQ(texts(*conn, "SELECT id FROM items"), std::vector<std::string>{"last"});
}

// If both names exist, the new file is used and the legacy file is neither merged nor removed.
TEST_F(LibraryDbTest, WithBothNamesOnlyTheNewFileIsUsed) {
  { auto c = db::Connection::open(dir / "nilu.sqlite"); ASSERT_TRUE(c->exec("CREATE TABLE legacy(x)").ok()); }
  { auto c = db::Connection::open(dir / "fyx.sqlite"); ASSERT_TRUE(c->exec("CREATE TABLE current_one(x)").ok()); }
  // The legacy table must not show up in what opens.
  auto conn = open_library_database(dir);
  ASSERT_TRUE(conn.ok());
  EXPECT_TRUE(fs::exists(dir / "nilu.sqlite"));
  EXPECT_EQ(integer(*conn, "SELECT count(*) FROM sqlite_master WHERE name = 'legacy'"), 0);
  EXPECT_EQ(integer(*conn, "SELECT count(*) FROM sqlite_master WHERE name = 'current_one'"), 1);
  // Asking again changes nothing, and the legacy file is still there after it.
  EXPECT_EQ(library_db_path(dir), dir / "fyx.sqlite");
  EXPECT_TRUE(fs::exists(dir / "nilu.sqlite"));
}

// A 16x16 picture of opaque red, 4 RGBA bytes per pixel, encoded as PNG. Its palette should come
// out as one colour.
std::string red_png() {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 16 * 16; ++i) px.insert(px.end(), {255, 0, 0, 255});
  auto png = media::encode_png(media::Picture::from_rgba(16, 16, px));
  EXPECT_TRUE(png.ok());
  return std::string(png->begin(), png->end());
}

// Version 2 makes the palette refresh due. Each case covers one thumbnail state, and the expected
// list is in created_at order.
TEST_F(LibraryDbTest, ADueRefreshRecomputesPalettesFromThumbnails) {
  {
    // The stored palettes hold markers that would show if a refresh overwrote them or failed to.
    auto old = old_database(2);
    ASSERT_TRUE(old.exec("INSERT INTO items (id, ext, thumb_ext, width, height, size_bytes, hash, palette, "
                         "created_at, deleted_at) VALUES "
                         "('red','png','png',1,1,1,'h','[\"#000000\"]',1,NULL),"
                         "('gone','jpg','jpg',1,1,1,'h','[\"#123456\"]',2,NULL),"
                         "('trashed','png','png',1,1,1,'h','[]',3,9),"
                         "('broken','png','png',1,1,1,'h','[\"#abcdef\"]',4,NULL)")
                    .ok());
  }
  // Thumbnails are read from thumbs/<id>.<thumb_ext>. "gone" gets no file at all.
  const std::string png = red_png();
  { std::ofstream(dir / "thumbs" / "red.png", std::ios::binary) << png; }
  { std::ofstream(dir / "thumbs" / "trashed.png", std::ios::binary) << png; }
  { std::ofstream(dir / "thumbs" / "broken.png", std::ios::binary) << "not a picture"; }

  ::testing::internal::CaptureStderr();
  auto conn = open_library_database(dir);
  // Skipped thumbnails are no failure of the refresh.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("palette refresh failed"), std::string::npos);
  ASSERT_TRUE(conn.ok());
  // "red" and the trashed item, whose thumbnails are read, become #ff0000. "gone" and "broken"
  // keep their old palettes.
  EXPECT_EQ(texts(*conn, "SELECT id || ' ' || palette FROM items ORDER BY created_at"),
            (std::vector<std::string>{"red [\"#ff0000\"]", "gone [\"#123456\"]", "trashed [\"#ff0000\"]",
                                      "broken [\"#abcdef\"]"}));
  // A finished refresh records the last version, so it does not run again.
  EXPECT_EQ(integer(*conn, "PRAGMA user_version"), 3);
}

// A trigger makes every palette update fail, so the refresh cannot finish.
TEST_F(LibraryDbTest, AFailedRefreshIsReportedAndTheLibraryStillOpens) {
  {
    // Version 1 is below the last version, so the refresh is due on the next open.
    auto old = old_database(1);
    ASSERT_TRUE(old.exec("INSERT INTO items (id, ext, thumb_ext, width, height, size_bytes, hash, created_at) "
                         "VALUES ('red','png','png',1,1,1,'h',1);"
                         "CREATE TRIGGER no_palette BEFORE UPDATE OF palette ON items "
                         "BEGIN SELECT RAISE(ABORT, 'palettes are frozen'); END;")
                    .ok());
  }
  { std::ofstream(dir / "thumbs" / "red.png", std::ios::binary) << red_png(); }
  ::testing::internal::CaptureStderr();
  auto conn = open_library_database(dir);
  // The failure is written to stderr with the database's own message, and the open still succeeds.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "palette refresh failed: palettes are frozen\n");
  ASSERT_TRUE(conn.ok());
  // Still due: the next open tries again.
  EXPECT_EQ(integer(*conn, "PRAGMA user_version"), 1);
}

// A file of 4096 'x' bytes has no SQLite header.
TEST_F(LibraryDbTest, AFileThatIsNoDatabaseFailsToOpen) {
  { std::ofstream(dir / "fyx.sqlite") << std::string(4096, 'x'); }
  auto conn = open_library_database(dir);
  ASSERT_FALSE(conn.ok());
  // SQLite's own message is passed on unchanged.
  EXPECT_EQ(conn.error().text, "file is not a database");
}

// The schema's cascades, checked through a newly opened database.
TEST_F(LibraryDbTest, DeletingACollectionTakesItsSubtreeAndMembershipsButNotSaves) {
  auto conn = open_library_database(dir);
  ASSERT_TRUE(conn.ok());
  // Collections 1, 2 and 3 form a chain through parent_id. Item 's' belongs to 2, 3 and 4.
  // Deleting 1 should take 2 and 3 through the parent_id cascade, and with them their memberships.
  ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                         "VALUES ('s','jpg',1,1,1,'h',1);"
                         "INSERT INTO collections (id, name, created_at, parent_id) VALUES "
                         "(1,'top',1,NULL), (2,'sub',1,1), (3,'subsub',1,2), (4,'other',1,NULL);"
                         "INSERT INTO collection_items VALUES (2,'s',1), (3,'s',1), (4,'s',1);"
                         "DELETE FROM collections WHERE id = 1;")
                  .ok());
  // Only the collection outside the deleted subtree is left.
  EXPECT_EQ(texts(*conn, "SELECT name FROM collections"), std::vector<std::string>{"other"});
  // Only the membership in "other" is left.
  EXPECT_EQ(integer(*conn, "SELECT count(*) FROM collection_items"), 1);
  // The item stays: deleting a collection removes only its links to items.
  EXPECT_EQ(integer(*conn, "SELECT count(*) FROM items"), 1);
}

// The page keeps ids past the row's life (an undo card, a board's connector
// on a picture, a late write): a deleted id that came back would send them to
// the newcomer.
TEST_F(LibraryDbTest, AnIdOnceUsedIsNeverGivenAgainEvenAfterTheNewestIsDeleted) {
  // Each table with a row it can take again and again.
  const std::pair<std::string, const char*> cases[] = {
      {"collections", "INSERT INTO collections (name, created_at) VALUES ('c', 1)"},
      {"boards", "INSERT INTO boards (name, created_at) VALUES ('b', 1)"},
      {"board_items", "INSERT INTO board_items (board_id, item_id, x, y, w) VALUES (1, 's', 0, 0, 1)"},
      {"tags", "INSERT INTO tags (name) VALUES (hex(randomblob(8)))"},
  };
  {
    // Every board_items insert below refers to this item and to board 1.
    auto conn = open_library_database(dir);
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    ASSERT_TRUE(conn->exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) "
                           "VALUES ('s','jpg',1,1,1,'h',1);"
                           "INSERT INTO boards (id, name, created_at) VALUES (1, 'host', 1);")
                    .ok());
  }
  // Each table runs in its own opens, so its ids are counted from the seeded rows.
  for (const auto& [table, insert] : cases) {
    std::int64_t newest = 0;
    {
      auto conn = open_library_database(dir);
      ASSERT_TRUE(conn.ok());
      ASSERT_TRUE(conn->exec(insert).ok()) << table;
      ASSERT_TRUE(conn->exec(insert).ok()) << table;
      // The id of the second insert, the newest row, which is then deleted.
      newest = conn->last_insert_rowid();
      ASSERT_TRUE(conn->exec(("DELETE FROM " + table + " WHERE id = " + std::to_string(newest)).c_str()).ok());
      ASSERT_TRUE(conn->exec(insert).ok());
      // The deleted id is not given again: the next row takes newest + 1.
      EXPECT_EQ(conn->last_insert_rowid(), newest + 1) << table;
      ASSERT_TRUE(conn->exec(("DELETE FROM " + table + " WHERE id = " + std::to_string(newest + 1)).c_str()).ok());
    }
    // The next open (the next start of the program) goes on from there.
    auto conn = open_library_database(dir);
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->exec(insert).ok());
    // The counter is kept in the file, so a new open goes on at newest + 2 even though rows newest
    // and newest + 1 are both gone.
    EXPECT_EQ(conn->last_insert_rowid(), newest + 2) << table;
  }
}

// Upgrades a current-looking file whose id tables have no counter yet, and expects nothing in it
// to change but the way new ids are given.
TEST_F(LibraryDbTest, AnUpgradeKeepsEveryRowIdAndReferenceAndGoesOnAboveTheLargestId) {
  std::vector<std::string> declared_before, rows_before;
  {
    auto old = todays_database();
    // The ids skip numbers, so kept ids can be told apart from renumbered ones.
    ASSERT_TRUE(old.exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at, deleted_at) "
                         "VALUES ('a','jpg',1,1,1,'h',100,NULL), ('b','png',2,3,4,'h2',300,5);"
                         "INSERT INTO tags (id, name, used_at) VALUES (2,'two',300), (5,'five',NULL), (9,'gone',1);"
                         "INSERT INTO item_tags VALUES ('a',2), ('b',2), ('a',5);"
                         "INSERT INTO collections (id, name, created_at, parent_id, cover_item) VALUES "
                         "(3,'top',1,NULL,'a'), (4,'sub',2,3,NULL), (8,'gone',3,NULL,NULL);"
                         "INSERT INTO collection_items VALUES (3,'a',10), (4,'b',11);"
                         "INSERT INTO boards (id, name, created_at, stickers, doc) VALUES "
                         "(6,'wall',1,'[\"x\"]','[{\"p\":12}]'), (7,'gone',1,'[]','[]');"
                         "INSERT INTO board_items (id, board_id, item_id, x, y, w, z, r) VALUES "
                         "(11,6,'a',1.5,2,300,1,0.25), (12,6,'b',3,4,200,2,0), (13,7,'a',0,0,1,0,0);"
                         // The newest of each was deleted before the upgrade.
                         "DELETE FROM tags WHERE id = 9; DELETE FROM collections WHERE id = 8;"
                         "DELETE FROM board_items WHERE id = 13; DELETE FROM boards WHERE id = 7;")
                    .ok());
    // Taken while the file is still the old one. The upgraded file must match these exactly.
    declared_before = declarations(old);
    rows_before = rows(old);
  }
  auto conn = open_library_database(dir);
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  // Same columns, types, defaults, keys, references and indexes after the upgrade.
  EXPECT_EQ(declarations(*conn), declared_before);
  // Every value in every row is the same, ids included.
  EXPECT_EQ(rows(*conn), rows_before);
  // No row refers to a missing one.
  EXPECT_EQ(texts(*conn, "SELECT 1 FROM pragma_foreign_key_check"), std::vector<std::string>{});

  // The ids deleted before the upgrade were never recorded: the counter starts
  // at the largest that is left. From there on, none is given twice.
  const struct {
    const char* insert;
    // Expected id: the largest one left plus one. The tags left are 2 and 5, so 6. Collections 3
    // and 4 give 5, board 6 gives 7, and board_items 11 and 12 give 13.
    std::int64_t id;
  } next[] = {
      {"INSERT INTO tags (name) VALUES ('new')", 6},
      {"INSERT INTO collections (name, created_at) VALUES ('new', 1)", 5},
      {"INSERT INTO boards (name, created_at) VALUES ('new', 1)", 7},
      {"INSERT INTO board_items (board_id, item_id, x, y, w) VALUES (6, 'b', 0, 0, 1)", 13},
  };
  // Each insert gets the next id in turn.
  for (const auto& n : next) {
    ASSERT_TRUE(conn->exec(n.insert).ok()) << n.insert;
    EXPECT_EQ(conn->last_insert_rowid(), n.id) << n.insert;
  }
  for (const char* table : {"tags", "collections", "boards", "board_items"}) {
    // Deletes the row just inserted in each table, so a counter that reused the largest id would
    // give it again.
    ASSERT_TRUE(conn->exec((std::string("DELETE FROM ") + table + " WHERE id = (SELECT max(id) FROM " + table + ")").c_str()).ok());
  }
  for (const auto& n : next) {
    ASSERT_TRUE(conn->exec(n.insert).ok()) << n.insert;
    // Each table goes on above the deleted id instead.
    EXPECT_EQ(conn->last_insert_rowid(), n.id + 1) << n.insert;
  }

  // The references still hold and still cascade.
  ASSERT_TRUE(conn->exec("DELETE FROM collections WHERE id = 3; DELETE FROM boards WHERE id = 6;"
                         "DELETE FROM tags WHERE id = 2;")
                  .ok());
  // Only the newest collection, added after the upgrade with no parent, is left.
  EXPECT_EQ(texts(*conn, "SELECT name FROM collections"), std::vector<std::string>{"new"});
  EXPECT_EQ(integer(*conn, "SELECT count(*) FROM collection_items"), 0);
  EXPECT_EQ(integer(*conn, "SELECT count(*) FROM board_items"), 0);
  // Only the link of 'a' to tag 5 survives.
  EXPECT_EQ(texts(*conn, "SELECT item_id || tag_id FROM item_tags"), std::vector<std::string>{"a5"});
}

// A new library and an upgraded one are the same file but for their rows, and
// what an older build runs at every open changes neither.
TEST_F(LibraryDbTest, AFreshDatabaseAndAnUpgradedOneAgree) {
  // A second library inside the fixture's folder, so TearDown removes both.
  const fs::path fresh_dir = dir / "fresh";
  ASSERT_TRUE(create_library_dirs(fresh_dir).ok());
  auto fresh = open_library_database(fresh_dir);
  ASSERT_TRUE(fresh.ok());
  { auto old = todays_database(); }
  auto upgraded = open_library_database(dir);
  ASSERT_TRUE(upgraded.ok());
  const auto schema = stored(*fresh);
  // Same schema text for every entry, and the same rows. Neither file holds any data rows here.
  EXPECT_EQ(stored(*upgraded), schema);
  // Checks the stored text of each of the four id tables for the counter clause, so the equal
  // comparison above is not two files both lacking it.
  for (const char* table : {"collections", "boards", "board_items", "tags"}) {
    EXPECT_EQ(integer(*fresh, std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + table +
                                  "' AND sql LIKE '%INTEGER PRIMARY KEY AUTOINCREMENT%'"),
              1)
        << table;
  }
  // The script and indexes are run again on the upgraded file. The stored text below must not
  // change.
  ASSERT_TRUE(upgraded->exec(SCHEMA_SQL).ok());
  ASSERT_TRUE(upgraded->exec(EXTRA_INDEXES_SQL).ok());
  EXPECT_EQ(stored(*upgraded), schema);
}

// A run killed between the two columns of the collections step left the
// first without the second; the collection list then failed on every start.
TEST_F(LibraryDbTest, ACollectionsTableLeftWithoutItsCoverColumnGetsIt) {
  {
    auto old = todays_database();
    // parent_id is still there, so only the missing cover column has to be added.
    ASSERT_TRUE(old.exec("ALTER TABLE collections DROP COLUMN cover_item;"
                         "INSERT INTO collections (id, name, created_at) VALUES (1, 'kept', 1)")
                    .ok());
  }
  auto conn = open_library_database(dir);
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  // The column comes back in its usual place at the end.
  EXPECT_EQ(columns(*conn, "collections"), "id name created_at parent_id cover_item ");
  // The existing row is kept and gets NULL for the new column.
  EXPECT_EQ(texts(*conn, "SELECT name || ' ' || ifnull(cover_item, 'none') FROM collections"),
            std::vector<std::string>{"kept none"});
}

// Each upgrade step is one transaction: one that fails part way leaves the
// file as it was, and the next open runs all of it.
TEST_F(LibraryDbTest, AnUpgradeStepThatFailsPartWayLeavesTheDatabaseAsItWas) {
  const struct {
    const char* name;
    // SQL run on a current-looking file; it holds what that step finds and what makes it fail.
    const char* before;   // the state that step finds, and what makes it fail
    const char* failure;
    const char* cure;
    // Tags after the second open. In the first case the step fills used_at: both=300, one=100. In
    // the second case used_at already exists, so it stays NULL.
    std::vector<std::string> tags_after;
  } cases[] = {
      // The tag column is added, then its filling fails.
      {"tags' last use",
       "ALTER TABLE tags DROP COLUMN used_at;"
       "CREATE TRIGGER frozen BEFORE UPDATE ON tags BEGIN SELECT RAISE(ABORT, 'tags are frozen'); END;",
       "tags are frozen", "DROP TRIGGER frozen", {"both=300", "one=100"}},
      // The table is copied and dropped, then the copy cannot take its name.
      {"collection ids", "CREATE VIEW named AS SELECT name FROM collections;",
       "error in view named: no such table: main.collections", "DROP VIEW named", {"both=null", "one=null"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new folder.
    fs::remove_all(dir);
    ASSERT_TRUE(create_library_dirs(dir).ok());
    std::vector<std::string> before;
    {
      auto old = todays_database();
      ASSERT_TRUE(old.exec("INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at) VALUES "
                           "('a','jpg',1,1,1,'h',100), ('b','jpg',1,1,1,'h',300);"
                           "INSERT INTO tags (id, name) VALUES (1,'both'), (3,'one');"
                           "INSERT INTO item_tags VALUES ('a',1), ('b',1), ('a',3);"
                           "INSERT INTO collections (id, name, created_at) VALUES (1,'top',1), (2,'other',1);"
                           "INSERT INTO collection_items VALUES (1,'a',1), (2,'b',1);")
                      .ok());
      // Runs the case's setup SQL on the seeded file.
      ASSERT_TRUE(old.exec(c.before).ok());
      // Taken after the setup, so it is what an unchanged file should look like.
      before = stored(old);
    }
    auto failed = open_library_database(dir);
    ASSERT_FALSE(failed.ok());
    // The step's own error is the open's error.
    EXPECT_EQ(failed.error().text, c.failure);
    {
      // A plain connection, so the file can be read without triggering another upgrade.
      auto look = db::Connection::open(dir / DB_FILE);
      ASSERT_TRUE(look.ok());
      // The failed step left the file exactly as it found it.
      EXPECT_EQ(stored(*look), before);
      // Removes the trigger or view that caused the failure.
      ASSERT_TRUE(look->exec(c.cure).ok());
    }
    auto conn = open_library_database(dir);
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    // The step runs again in full on this open.
    EXPECT_EQ(texts(*conn, "SELECT name || '=' || ifnull(used_at, 'null') FROM tags ORDER BY id"), c.tags_after);
    // The collection memberships are kept in both cases.
    EXPECT_EQ(texts(*conn, "SELECT collection_id || item_id FROM collection_items ORDER BY 1"),
              (std::vector<std::string>{"1a", "2b"}));
  }
}

// create_library_dirs makes missing parents, accepts folders that already exist, and fails on a
// path that is a file.
TEST_F(LibraryDbTest, LibraryFoldersAreMadeAndExistingOnesAreFine) {
  fs::remove_all(dir);
  // Neither "deep" nor "lib" exists, so both are made along with the two subfolders.
  ASSERT_TRUE(create_library_dirs(dir / "deep" / "lib").ok());
  EXPECT_TRUE(fs::is_directory(dir / "deep/lib/originals"));
  EXPECT_TRUE(fs::is_directory(dir / "deep/lib/thumbs"));
  // A second call on existing folders succeeds.
  EXPECT_TRUE(create_library_dirs(dir / "deep" / "lib").ok());
  std::ofstream(dir / "file").flush();
  auto failed = create_library_dirs(dir / "file");
  ASSERT_FALSE(failed.ok());
  // Reports the system error with its text and number.
  EXPECT_EQ(failed.error().text, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace zelvo
