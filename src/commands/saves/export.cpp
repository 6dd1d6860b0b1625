/*
 * Hands saves to the desktop. export_items and save_text_file ask for a place through the platform
 * dialogs and return a neutral value (0 or false) when the user cancels. export_to_folder looks up
 * each save with item_original, which reads its title and extension from the items table. It then
 * copies the file from the library's originals folder into `folder` through copy_to_new_file,
 * which never overwrites an existing file. save_text_file writes the page through replace_file.
 */
#include "commands/saves/export.h"

#include "commands/saves/export_file.h"
#include "core/command_table.h"
#include "core/replace_file.h"
#include "platform/dialogs.h"
#include "store/app_state.h"
#include "store/store_helpers.h"

namespace zelvo {
namespace {

constexpr const char* ITEM_ORIGINAL_SQL = "SELECT title, ext FROM items WHERE id = ?1";
constexpr const char* ITEM_NOT_FOUND = "item not found";
constexpr const char* EXPORT_DIALOG_TITLE = "Export to folder";
constexpr const char* SAVE_DIALOG_TITLE = "Save";
constexpr const char* NO_DIALOGS = "file dialogs are not available";

// Without dialog support, both commands answer with an error before asking for anything.
Result<platform::Dialogs*> dialogs(CommandContext& ctx) {
  if (!ctx.services.dialogs) return err(shell_error_text(NO_DIALOGS));
  return ctx.services.dialogs;
}

Answer export_items(CommandContext& ctx) {
  auto ids = ZELVO_TRY(ctx.args.strings("ids"));
  auto* d = ZELVO_TRY(dialogs(ctx));
  auto folder = ZELVO_TRY(d->choose_folder(EXPORT_DIALOG_TITLE));
  // A cancelled dialog counts as zero files written, not as an error.
  if (!folder) return Json(0);
  return Json(ZELVO_TRY(export_to_folder(*ctx.state, ids, *folder)));
}

Answer save_text_file(CommandContext& ctx) {
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto contents = ZELVO_TRY(ctx.args.string("contents"));
  auto* d = ZELVO_TRY(dialogs(ctx));
  auto path = ZELVO_TRY(d->save_file(SAVE_DIALOG_TITLE, name, platform::FileFilter{"Web page", {"html"}}));
  // false tells the page the user cancelled; true means the file was written.
  if (!path) return Json(false);
  // Never written in place: a save that fails part-way leaves the earlier page whole.
  ZELVO_TRY(replace_file(*path, contents));
  return Json(true);
}

}  // namespace

Result<ItemOriginal> item_original(AppState& state, const std::string& id) {
  auto db = ZELVO_TRY(lock_db(state));
  auto stmt = ZELVO_TRY(db.conn().prepare(ITEM_ORIGINAL_SQL));
  stmt.bind(1, id);
  // step() returning false means no row has that id.
  if (!ZELVO_TRY(stmt.step())) return err(ITEM_NOT_FOUND);
  ItemOriginal out{stmt.get_text(0), stmt.get_text(1), {}};
  // Built from the id and the stored extension: id "42" with ext "png" gives
  // <library>/originals/42.png.
  out.path = originals_dir(db.library_dir()) / (id + "." + out.ext);
  return out;
}

Result<std::int64_t> export_to_folder(AppState& state, std::span<const std::string> ids,
                                      const std::filesystem::path& folder) {
  std::int64_t written = 0;
  for (const auto& id : ids) {
    // The first failing save ends the export with its error; copies already made stay in the
    // folder.
    auto original = ZELVO_TRY(item_original(state, id));
    const std::string& ext = original.ext;
    // Room for " <n>", the dot and the extension within one file name.
    std::string name = sanitize_file_name(original.title, NUMBER_SUFFIX_MAX_BYTES + 1 + ext.size());
    // When the name is taken, copy_to_new_file tries "name 2.ext", "name 3.ext" and so on.
    ZELVO_TRY(copy_to_new_file(original.path, folder, name, ext));
    ++written;
  }
  return written;
}

void register_export_commands(CommandTable& table) {
  // Their dialogs stay open as long as the user likes: never on a task worker.
  table.add({"export_items", Runs::TaskPool, NeedsState::Yes, export_items});
  table.add({"save_text_file", Runs::TaskPool, NeedsState::No, save_text_file});
}

}  // namespace zelvo
