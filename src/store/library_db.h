#pragma once
// A library's folder and its database.
//
// Folder: `originals/` (the saves' original files, "<id>.<ext>"), `thumbs/`
// (their thumbnails, "<id>.<thumb_ext>") and `fyx.sqlite` with SQLite's -wal
// and -shm companions. An older layout named the database `nilu.sqlite`.
//
// Database: the schema script below runs on every open (all IF NOT EXISTS);
// the upgrade steps add later columns to older files and give collections,
// boards, placements and tags AUTOINCREMENT ids (an id is never given twice),
// each step one transaction; `user_version` 3 marks palettes computed by the
// current palette rule (0..2: a refresh is due).
#include <filesystem>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

inline constexpr const char* DB_FILE = "fyx.sqlite";
inline constexpr const char* LEGACY_DB_FILE = "nilu.sqlite";
inline constexpr int PALETTE_USER_VERSION = 3;

// The schema script, run as one batch at every open.
extern const char* const SCHEMA_SQL;
// Indexes beyond the schema script, run after it on every open. Each serves a
// lookup that the schema's keys cannot: a save's memberships by save id (the
// `sorted` flag of every listed save, the unsorted view and count), group
// summaries and previews, subcollection counts, a tag's saves by tag id.
// Files stay readable both ways.
extern const char* const EXTRA_INDEXES_SQL;
// Their names, so a benchmark can drop them to measure the schema alone.
extern const char* const EXTRA_INDEX_NAMES[];

// Makes `originals` then `thumbs` (with missing parents; existing ones are
// fine). The error is io_error_text of the first failure.
Status create_library_dirs(const std::filesystem::path& library_dir);

// The folder's `fyx.sqlite`; a legacy `nilu.sqlite` (with -wal and -shm) is
// renamed to it first when `fyx.sqlite` does not exist, the database file
// last. Never fails: when the legacy file cannot be renamed, its path.
std::filesystem::path library_db_path(const std::filesystem::path& library_dir);
// The same, renaming with `rename_file` (as ::rename), so that a test can end
// the move at any of its steps.
std::filesystem::path library_db_path(const std::filesystem::path& library_dir,
                                      int (*rename_file)(const char*, const char*));

// Opens a library database read-write (created when missing): WAL journal,
// foreign keys on, the schema script, the upgrade steps, then the palette
// refresh from the `thumbs` folder beside the file. A failed refresh writes
// "palette refresh failed: <text>" to standard error and the open still
// succeeds. The error is db_error_text of the failure.
Result<db::Connection> open_library_db(const std::filesystem::path& db_path);

// library_db_path + open_library_db, then the sweep of what a killed run
// left in the folder (sweep_library_leftovers). For start-up, before any task
// runs: a library that tasks may be writing into is never swept this way.
Result<db::Connection> open_library_database(const std::filesystem::path& library_dir);

// Recomputes every save's palette from its thumbnail when user_version is
// below 3, then sets it to 3. Missing or undecodable thumbnails are skipped.
Status refresh_palettes(db::Connection& conn, const std::filesystem::path& thumbs_dir);

}  // namespace zelvo
