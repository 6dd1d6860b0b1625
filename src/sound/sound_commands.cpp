/*
 * Registers two page commands that answer at once with null and leave the work on the sound player
 * to a job on the main thread, where the player must run.
 */
#include "sound/sound_commands.h"

#include "core/runtime.h"
#include "sound/sound_player.h"

namespace zelvo {
namespace {

Answer sound_load(CommandContext& ctx) {
  auto name = ZELVO_TRY(ctx.args.string("name"));
  auto wav = ZELVO_TRY(ctx.args.bytes("wav"));
  // The pointer is read here and checked for null only inside the job, so the command answers null
  // even when there is no player.
  SoundPlayer* player = ctx.services.sounds;
  // The job's outcome is never reported: bytes that are no sound load nothing.
  Runtime::post_main([player, name = std::move(name), wav = std::move(wav)] {
    if (player) (void)player->load(name, wav);
  });
  return Json(nullptr);
}

Answer sound_play(CommandContext& ctx) {
  auto name = ZELVO_TRY(ctx.args.string("name"));
  SoundPlayer* player = ctx.services.sounds;
  Runtime::post_main([player, name = std::move(name)] {
    if (player) player->play(name);
  });
  return Json(nullptr);
}

}  // namespace

void register_sound_commands(CommandTable& table) {
  table.add({"sound_load", Runs::AtOnce, NeedsState::No, sound_load});
  table.add({"sound_play", Runs::AtOnce, NeedsState::No, sound_play});
}

}  // namespace zelvo
