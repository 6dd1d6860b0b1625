#include "commands/imports/import_image.h"

#include "commands/imports/content_hash.h"
#include "commands/imports/import_title.h"
#include "commands/imports/pending_files.h"
#include "commands/imports/read_image_file.h"
#include "commands/saves/item_record.h"
#include "media/import_media.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

// Runs fn inside one transaction: the row, its collection link and its read-back
// stand or fall together, so a failure never leaves a save the page was not told of.
template <class F>
Status in_transaction(db::Connection& conn, F fn) {
  ZELVO_TRY(conn.exec("BEGIN"));
  Status done = fn();
  if (done.ok()) done = conn.exec("COMMIT");
  if (!done.ok()) (void)conn.exec("ROLLBACK");
  return done;
}

// Files the save into the import's collection. One deleted since the import
// began (a slow download, a long batch) is passed over: the save stays in the
// gallery and `gone` is set, rather than the link's foreign key failing the
// whole save.
Status file_into_collection(db::Connection& conn, const ImportInfo& info, const std::string& id, bool& gone) {
  if (!info.collection_id) return ok_status();
  auto exists = ZELVO_TRY(conn.prepare("SELECT 1 FROM collections WHERE id = ?1"));
  exists.bind(1, *info.collection_id);
  if (!ZELVO_TRY(exists.step())) {
    gone = true;
    return ok_status();
  }
  ZELVO_TRY(exists.reset());
  return link_item_to_collection(conn, *info.collection_id, std::span<const std::string>(&id, 1));
}

// The library already holds these bytes: bring the save back from the Trash,
// file it into the collection, report its id. Title, link and extension of
// this import are dropped. The two changes are one transaction: a run ended
// between them would leave the save back but not where it was dropped.
Status take_duplicate(db::Connection& conn, const StoredCopy& existing, const ImportInfo& info,
                      ImportResult& result) {
  bool gone = false;
  ZELVO_TRY(in_transaction(conn, [&]() -> Status {
    if (existing.trashed) {
      auto restore = ZELVO_TRY(conn.prepare(RESTORE_ITEM_SQL));
      restore.bind(1, existing.id);
      ZELVO_TRY(restore.execute());
    }
    return file_into_collection(conn, info, existing.id, gone);
  }));
  result.duplicates.push_back(existing.id);
  result.collection_deleted |= gone;
  return ok_status();
}

// Undoes the insert of a save whose files could not be put in place.
Status take_back_row(db::Connection& conn, const std::string& id) {
  auto del = ZELVO_TRY(conn.prepare("DELETE FROM items WHERE id = ?1"));
  del.bind(1, id);
  ZELVO_TRY(del.execute());
  return ok_status();
}

}  // namespace

std::string normalize_import_ext(std::string_view claimed) {
  std::string ext(claimed);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == "tif") return "tiff";
  if (ext == "jpeg") return "jpg";
  if (ext == "jpg" || ext == "png" || ext == "gif" || ext == "bmp" || ext == "webp" || ext == "tiff") return ext;
  return "png";
}

std::optional<std::uint64_t> library_generation(AppState& state, std::uint64_t call_seq) {
  auto db = lock_db(state);
  if (!db) return std::nullopt;
  return db->generation_for_call(call_seq);
}

Status import_image(AppState& state, std::span<const std::uint8_t> bytes, const ImportInfo& info,
                    ImportResult& result) {
  // Bytes from a link, a paste or a drag take the step a file's took when it
  // was read, known by their content alone: a claim never steers decoding.
  auto converted = ZELVO_TRY(convert_picture(bytes, "", ReadPurpose::Import));
  if (converted) bytes = converted->bytes;
  NewItem item;
  item.title = clean_import_title(info.title);
  item.hash = info.hash.empty() || converted ? content_hash(bytes) : info.hash;

  // The folder is read with the connection it belongs to; the generation tells
  // at the insert whether another library was put in place meanwhile.
  std::filesystem::path library_dir;
  std::uint64_t generation = 0;
  {
    auto db = ZELVO_TRY(lock_db(state));
    generation = info.generation.value_or(db.generation());
    if (db.generation() != generation) return err(WORKSPACE_SWITCHED_TEXT);
    auto existing = ZELVO_TRY(find_item_by_hash(db.conn(), item.hash));
    if (existing) return take_duplicate(db.conn(), *existing, info, result);
    library_dir = db.library_dir();
  }

  auto media = ZELVO_TRY(media::prepare_import(bytes));
  item.id = new_random_id();
  item.ext = normalize_import_ext(converted ? converted->ext : info.ext);
  item.thumb_ext = media.thumb_ext;
  item.width = media.width;
  item.height = media.height;
  item.size_bytes = static_cast<std::int64_t>(bytes.size());
  item.palette = std::move(media.palette);
  item.source_url = info.source_url;

  PendingFiles files;
  ZELVO_TRY(files.write(originals_dir(library_dir) / (item.id + "." + item.ext), bytes));
  ZELVO_TRY(files.write(thumbs_dir(library_dir) / (item.id + "." + item.thumb_ext), media.thumb_bytes));
  media.thumb_bytes = {};

  auto db = ZELVO_TRY(lock_db(state));
  if (db.generation() != generation) return err(WORKSPACE_SWITCHED_TEXT);
  // An import of the same bytes may have finished since the first check.
  auto existing = ZELVO_TRY(find_item_by_hash(db.conn(), item.hash));
  if (existing) return take_duplicate(db.conn(), *existing, info, result);

  std::optional<Item> added;
  bool gone = false;
  item.created_at = now_millis();
  ZELVO_TRY(in_transaction(db.conn(), [&]() -> Status {
    ZELVO_TRY(insert_item_row(db.conn(), item));
    ZELVO_TRY(file_into_collection(db.conn(), info, item.id, gone));
    added = ZELVO_TRY(load_item(db.conn(), item.id));
    return ok_status();
  }));
  // Still under the lock, so no command lists the save before its files are there.
  if (Status placed = files.place(); !placed.ok()) {
    if (take_back_row(db.conn(), item.id).ok())
      files.remove_all();
    else
      files.leave_to_sweep();
    return placed;
  }
  files.keep();
  result.collection_deleted |= gone;
  if (added) result.added.push_back(std::move(*added));
  return ok_status();
}

}  // namespace zelvo
