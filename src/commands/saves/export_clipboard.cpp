// copy_image and copy_text: a save's picture or a text onto the clipboard.
#include "commands/saves/export_clipboard.h"

#include "commands/saves/export.h"
#include "core/command_table.h"
#include "media/decode.h"
#include "platform/clipboard.h"
#include "store/app_state.h"

namespace zelvo {
namespace {

Result<platform::Clipboard*> clipboard(CommandContext& ctx) {
  if (!ctx.services.clipboard)
    return err(clipboard_error_text(ClipboardError{ClipboardErrorKind::ClipboardNotSupported, {}}));
  return ctx.services.clipboard;
}

// Runs on the blocking pool: the decode never holds a runtime worker.
Answer copy_image(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  auto original = ZELVO_TRY(item_original(*ctx.state, id));
  auto pixels = ZELVO_TRY(media::open_image_rgba(original.path));
  auto* board = ZELVO_TRY(clipboard(ctx));
  platform::RgbaImage image{pixels.width, pixels.height, std::move(pixels.data)};
  ZELVO_TRY(board->write_image(image).to_result());
  return Json(nullptr);
}

Answer copy_text(CommandContext& ctx) {
  auto text = ZELVO_TRY(ctx.args.string("text"));
  auto* board = ZELVO_TRY(clipboard(ctx));
  ZELVO_TRY(board->write_text(text).to_result());
  return Json(nullptr);
}

}  // namespace

void register_clipboard_commands(CommandTable& table) {
  table.add({"copy_image", Runs::TaskPool, NeedsState::Yes, copy_image});
  table.add({"copy_text", Runs::AtOnce, NeedsState::No, copy_text});
}

}  // namespace zelvo
