// copy_image and copy_text: a save's picture or a text onto the clipboard.
#include "commands/export.h"
#include "main/command_table.h"
#include "platform/clipboard.h"
#include "store/app_state.h"
#ifdef ZELVO_HAVE_MEDIA
#include "media/decode.h"
#endif

namespace zelvo {
namespace {

// Yields the clipboard service, or an error made from a ClipboardNotSupported clipboard error when
// the services hold none.
Result<platform::Clipboard*> clipboard(CommandContext& ctx) {
  if (!ctx.services.clipboard)
    return err(clipboard_error_text(ClipboardError{ClipboardErrorKind::ClipboardNotSupported, {}}));
  return ctx.services.clipboard;
}

#ifdef ZELVO_HAVE_MEDIA
// Runs on the blocking pool: the decode never holds a runtime worker.
Answer copy_image(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  auto state = ctx.services.state ? ctx.services.state->get() : nullptr;
  // The command is registered with NeedsState::No, so the state comes from the services here; when
  // none is managed, the error names the called command.
  if (!state) return err(state_not_managed_text(ctx.call.cmd));
  auto original = ZELVO_TRY(item_original(*state, id));
  // The save is decoded before the clipboard is looked up, so a missing clipboard is reported only
  // after the decode has been done.
  auto pixels = ZELVO_TRY(media::open_image_rgba(original.path));
  auto* board = ZELVO_TRY(clipboard(ctx));
  // The decoded bytes are moved into the platform image; pixels.data is not read after this.
  platform::RgbaImage image{pixels.width, pixels.height, std::move(pixels.data)};
  ZELVO_TRY(board->write_image(image).to_result());
  return Json(nullptr);
}
#endif

Answer copy_text(CommandContext& ctx) {
  auto text = ZELVO_TRY(ctx.args.string("text"));
  // Unlike copy_image, no state is read: only the text argument and the clipboard are needed.
  auto* board = ZELVO_TRY(clipboard(ctx));
  ZELVO_TRY(board->write_text(text).to_result());
  return Json(nullptr);
}

}  // namespace

void add_clipboard_commands(CommandTable& table) {
#ifdef ZELVO_HAVE_MEDIA
  table.add({"copy_image", Runs::TaskPool, NeedsState::No, copy_image});
#endif
  // copy_text does no decoding and runs at once, while copy_image above goes to the task pool.
  table.add({"copy_text", Runs::AtOnce, NeedsState::No, copy_text});
}

}  // namespace zelvo
