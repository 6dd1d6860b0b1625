// open_url, open_item, reveal_item: handing a link or a save's original to the
// desktop's default handlers. Nothing here builds a command line.
#include "commands/saves/export_open.h"

#include "commands/saves/export.h"
#include "core/command_table.h"
#include "platform/opener.h"
#include "store/app_state.h"

namespace zelvo {
namespace {

constexpr const char* ONLY_WEB_LINKS = "only web links can be opened";
constexpr const char* NO_OPENER = "the desktop's default handlers are not available";

// Each of the three commands asks here only after reading and checking its arguments, so a missing
// opener is reported only for an otherwise valid call.
Result<platform::Opener*> opener(CommandContext& ctx) {
  if (!ctx.services.opener) return err(shell_error_text(NO_OPENER));
  return ctx.services.opener;
}

Answer open_url(CommandContext& ctx) {
  auto url = ZELVO_TRY(ctx.args.string("url"));
  if (!url.starts_with("https://") && !url.starts_with("http://")) return err(ONLY_WEB_LINKS);
  auto* o = ZELVO_TRY(opener(ctx));
  ZELVO_TRY(o->open_uri(url));
  return Json(nullptr);
}

Answer open_item(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  // The id is resolved to its original's path through the library state; an unknown id fails here
  // with item_original's error.
  auto original = ZELVO_TRY(item_original(*ctx.state, id));
  auto* o = ZELVO_TRY(opener(ctx));
  ZELVO_TRY(o->open_path(original.path));
  return Json(nullptr);
}

Answer reveal_item(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  auto original = ZELVO_TRY(item_original(*ctx.state, id));
  auto* o = ZELVO_TRY(opener(ctx));
  ZELVO_TRY(o->reveal(original.path));
  return Json(nullptr);
}

}  // namespace

void register_open_commands(CommandTable& table) {
  // open_url needs no library state, since it touches no save.
  table.add({"open_url", Runs::Task, NeedsState::No, open_url});
  table.add({"open_item", Runs::Task, NeedsState::Yes, open_item});
  table.add({"reveal_item", Runs::Task, NeedsState::Yes, reveal_item});
}

}  // namespace zelvo
