// set_app_icon: a main-thread job on the window icon.
#include "commands/groups/app_icon_command.h"
#include "core/runtime.h"
#include "platform/app_icon.h"

namespace zelvo {
namespace {

Answer set_app_icon(CommandContext& ctx) {
  auto id = ZELVO_TRY(ctx.args.string("id"));
  // Absent or null means true. There is no application bundle on Linux whose
  // file icon could be written, so the flag changes nothing here.
  auto bundle = ZELVO_TRY(ctx.args.opt_boolean("bundle"));
  (void)bundle;
  platform::AppIcon* icon = ctx.services.app_icon;
  Runtime::post_main([icon, id = std::move(id)] {
    if (!icon || !Runtime::on_main_thread()) return;
    icon->set(id);
  });
  return Json(nullptr);
}

}  // namespace

void register_app_icon_commands(CommandTable& table) {
  table.add({"set_app_icon", Runs::AtOnce, NeedsState::No, set_app_icon});
}

}  // namespace zelvo
