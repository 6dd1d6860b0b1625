/*
 * Registers the six link, clipboard and drag commands and holds their handlers. Each handler reads
 * its arguments through ZELVO_TRY, which hands any failure back as the answer, then calls a task
 * function and serialises what it returns. import_url, paste_clipboard and import_drag_image are
 * registered with Workspace::Own and pass ctx.call.seq on, so each import is tied to the library
 * that was current when the call was made, not when the work starts.
 */
#include "commands/links/link_commands.h"

#include "commands/imports/import_commands.h"
#include "commands/imports/import_image.h"
#include "commands/links/clipboard_import.h"
#include "commands/links/drag_import.h"
#include "commands/links/import_url.h"
#include "commands/links/link_preview.h"
#include "core/command_table.h"
#include "core/error_text.h"
#include "core/runtime.h"
#include "drag/read_drag_pasteboard.h"

namespace zelvo {
namespace {

Answer link_preview_command(CommandContext& ctx) {
  std::string url = ZELVO_TRY(ctx.args.string("url"));
  LinkPreview preview = ZELVO_TRY(link_preview_task(url));
  return serialize_link_preview(preview);
}

Answer import_url_command(CommandContext& ctx) {
  std::string url = ZELVO_TRY(ctx.args.string("url"));
  std::optional<std::int64_t> collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  std::optional<std::string> token = ZELVO_TRY(ctx.args.opt_string("token"));
  // Fails the command, before any download, when no library can be had.
  auto state = ZELVO_TRY(library_state(ctx.services));
  ImportResult result;
  // `{}` keeps the default download limits. The generation comes from the call's sequence number,
  // so a switch between the call and the task's start is still caught.
  import_from_link(*state, url, collection_id, result, emit_link_progress(ctx.services.events, std::move(token)), {},
                   library_generation(*state, ctx.call.seq));
  return serialize_import_result(result);
}

Answer paste_clipboard_command(CommandContext& ctx) {
  std::optional<std::int64_t> collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  std::optional<std::string> token = ZELVO_TRY(ctx.args.opt_string("token"));
  // The sequence number and token are handed down; the clipboard task works out its own
  // generation.
  ImportResult result = ZELVO_TRY(paste_clipboard_task(ctx.services, collection_id, ctx.call.seq, std::move(token)));
  return serialize_import_result(result);
}

Answer clipboard_link_command(CommandContext& ctx) {
  std::optional<std::string> link = ZELVO_TRY(clipboard_link(ctx.services, *ctx.state));
  // JSON null when the clipboard holds no link.
  return link ? Json(*link) : Json(nullptr);
}

Answer drag_source_command(CommandContext& ctx) {
  DragContents contents = ZELVO_TRY(read_drag_pasteboard(ctx.services));
  return serialize_drag_source(describe_drag(contents));
}

// Reads the drag, then imports; runs on the blocking pool, so neither the
// wait for the main thread nor the import holds a task worker. The drop
// belongs to the workspace it was made in, whatever a switch does while the
// other program hands its bytes over.
Answer import_drag_image_command(CommandContext& ctx) {
  std::optional<std::int64_t> collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  auto state = ZELVO_TRY(library_state(ctx.services));
  // Taken before the pasteboard is read, because that read waits on the other program and a switch
  // may happen meanwhile.
  const auto generation = library_generation(*state, ctx.call.seq);
  DragContents contents = ZELVO_TRY(read_drag_pasteboard(ctx.services));
  // A drag without a picture is an error answer, not an empty ImportResult.
  if (!contents.image) return err(DRAG_HAS_NO_IMAGE_TEXT);
  // An exception thrown by the import becomes an error answer through shell_error_text, not an
  // escaped throw.
  try {
    return serialize_import_result(import_drag_image_task(*state, *contents.image, collection_id, generation));
  } catch (const std::exception& e) {
    return err(shell_error_text(e.what()));
  }
}

}  // namespace

// Only clipboard_link is NeedsState::Yes, and it is the one handler here that dereferences
// ctx.state; the import handlers fetch the library themselves through library_state.
void register_link_commands(CommandTable& table) {
  table.add({"link_preview", Runs::TaskPool, NeedsState::No, link_preview_command});
  table.add({"import_url", Runs::TaskPool, NeedsState::No, import_url_command, Workspace::Own});
  table.add({"paste_clipboard", Runs::TaskPool, NeedsState::No, paste_clipboard_command, Workspace::Own});
  table.add({"clipboard_link", Runs::Task, NeedsState::Yes, clipboard_link_command});
  table.add({"drag_source", Runs::Task, NeedsState::No, drag_source_command});
  table.add({"import_drag_image", Runs::TaskPool, NeedsState::No, import_drag_image_command, Workspace::Own});
}

}  // namespace zelvo
