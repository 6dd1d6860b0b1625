// The link, clipboard and drag commands: link_preview, import_url,
// paste_clipboard, clipboard_link, drag_source and import_drag_image.
#include <future>

#include "commands/clipboard_import.h"
#include "commands/drag_import.h"
#include "commands/import_commands.h"
#include "commands/import_url.h"
#include "commands/link_preview.h"
#include "drag/read_drag_pasteboard.h"
#include "main/command_table.h"
#include "main/error_text.h"
#include "main/runtime.h"

namespace zelvo {
namespace {

// Reads the "url" argument and returns the serialised card, or the task's error text.
Answer link_preview_command(CommandContext& ctx) {
  std::string url = ZELVO_TRY(ctx.args.string("url"));
  LinkPreview preview = ZELVO_TRY(link_preview_task(url));
  return serialize_link_preview(preview);
}

Answer import_url_command(CommandContext& ctx) {
  std::string url = ZELVO_TRY(ctx.args.string("url"));
  std::optional<std::int64_t> collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  // A missing state holder and a holder with no library both end in NO_LIBRARY_TEXT.
  auto state = ctx.services.state ? ctx.services.state->get() : nullptr;
  if (!state) return err(shell_error_text(NO_LIBRARY_TEXT));
  ImportResult result;
  // No token, no limits and no generation are passed, so the defaults apply and the generation is
  // the one current when import_from_link starts.
  import_from_link(*state, url, collection_id, result, emit_link_progress(ctx.services.events));
  return serialize_import_result(result);
}

Answer paste_clipboard_command(CommandContext& ctx) {
  std::optional<std::int64_t> collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  // Neither a sequence number nor a token is passed to the clipboard task.
  ImportResult result = ZELVO_TRY(paste_clipboard_task(ctx.services, collection_id));
  return serialize_import_result(result);
}

Answer clipboard_link_command(CommandContext& ctx) {
  // Dereferences ctx.state, which the NeedsState::Yes registration below asks for.
  std::optional<std::string> link = ZELVO_TRY(clipboard_link(ctx.services, *ctx.state));
  return link ? Json(*link) : Json(nullptr);
}

Answer drag_source_command(CommandContext& ctx) {
  DragContents contents = ZELVO_TRY(read_drag_pasteboard(ctx.services));
  return serialize_drag_source(describe_drag(contents));
}

// Reads the drag on this worker thread, then imports on the blocking pool.
Answer import_drag_image_command(CommandContext& ctx) {
  std::optional<std::int64_t> collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  // The pasteboard is read on the calling thread, before any work moves to the blocking pool.
  DragContents contents = ZELVO_TRY(read_drag_pasteboard(ctx.services));
  if (!contents.image) return err(DRAG_HAS_NO_IMAGE_TEXT);
  Services& services = ctx.services;
  // The promise is shared so that both this frame and the task hold it. Every path through the
  // task sets exactly one value, so answer.get() always returns.
  auto done = std::make_shared<std::promise<Answer>>();
  auto answer = done->get_future();
  // `services` is captured by reference, which relies on this frame waiting in answer.get() until
  // the task has set its value; the picture is moved into the task.
  services.runtime->spawn_blocking([&services, done, image = std::move(*contents.image), collection_id] {
    try {
      // The library is looked up inside the task, at the time of the import, not when the drag was
      // read.
      auto state = services.state ? services.state->get() : nullptr;
      if (!state) {
        done->set_value(err(shell_error_text(NO_LIBRARY_TEXT)));
        return;
      }
      done->set_value(serialize_import_result(import_drag_image_task(*state, image, collection_id)));
    } catch (const std::exception& e) {
      done->set_value(err(shell_error_text(e.what())));
    }
  });
  // Blocks this thread until the blocking-pool task answers.
  return answer.get();
}

}  // namespace

// drag_source and import_drag_image are registered as TaskMain; the two import commands run on the
// task pool.
void register_link_commands(CommandTable& table) {
  table.add({"link_preview", Runs::TaskPool, NeedsState::No, link_preview_command});
  table.add({"import_url", Runs::TaskPool, NeedsState::No, import_url_command});
  table.add({"paste_clipboard", Runs::TaskPool, NeedsState::No, paste_clipboard_command});
  table.add({"clipboard_link", Runs::Task, NeedsState::Yes, clipboard_link_command});
  table.add({"drag_source", Runs::TaskMain, NeedsState::No, drag_source_command});
  table.add({"import_drag_image", Runs::TaskMain, NeedsState::No, import_drag_image_command});
}

}  // namespace zelvo
