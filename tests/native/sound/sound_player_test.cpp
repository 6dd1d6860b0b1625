/*
 * Tests SoundPlayer, the desktop's event-sound switch and the sound_load and sound_play commands.
 * Most players play to a fakesink, so no sound device is needed, and an allowed callback gives a
 * fixed answer in place of the desktop switch. The end of a sound is seen by iterating the default
 * main context, and starts() counts the plays that began, which tells a restart from a refused
 * play. The command tests call through a CommandTable and invoke_handler, with Services pointing
 * at a player.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "core/command_table.h"
#include "sound/sound_commands.h"
#include "sound/sound_player.h"
#include "sound/sound_setting.h"
#include "sound/wav_fixture.h"

namespace zelvo {
namespace {

using test::make_wav;

// The desktop switch is read from an in-memory settings store, which the
// tests may write without a session bus. It must be chosen before GIO
// loads a backend.
const bool MEMORY_SETTINGS = [] {
  // Set from the initializer of a namespace-scope constant, so it is in place before any test
  // creates a GSettings.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  return true;
}();

// fakesink with sync=true consumes buffers in step with the clock, so a 1 s sound is still playing
// right after play() and a 20 ms one ends in real time.
SoundPlayer::Options silent_output(bool allowed = true) {
  return {.sink = "fakesink sync=true", .allowed = [allowed] { return allowed; }};
}

// Runs the default main context until the sound has ended (bus messages
// arrive there), or gives up after a few seconds.
bool wait_until_quiet(SoundPlayer& player, const char* name) {
  // Five seconds easily covers the 20 ms and 50 ms sounds waited on here; false means it was still
  // playing at the deadline.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (player.is_playing(name) && std::chrono::steady_clock::now() < until)
    g_main_context_iteration(nullptr, FALSE);
  return !player.is_playing(name);
}

TEST(SoundPlayer, LoadsOnlyPlayableWavBytes) {
  SoundPlayer player(silent_output());
  EXPECT_TRUE(player.load("add", make_wav()));
  EXPECT_TRUE(player.has("add"));

  EXPECT_FALSE(player.load("keep", {}));
  // A RIFF/WAVE header with a zero size and no chunks after it is refused just like empty bytes.
  EXPECT_FALSE(player.load("keep", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}));
  EXPECT_FALSE(player.has("keep"));

  // Unreadable bytes under a known name leave the earlier sound in place.
  EXPECT_FALSE(player.load("add", std::vector<std::uint8_t>(64, 7)));
  EXPECT_TRUE(player.has("add"));
}

TEST(SoundPlayer, PlaysToTheEndAndRestartsASoundThatStillPlays) {
  SoundPlayer player(silent_output());
  ASSERT_TRUE(player.load("delete", make_wav({.frames = 48000})));  // 1 s
  player.play("delete");
  EXPECT_TRUE(player.is_playing("delete"));
  // The second play comes while the first still sounds and counts as a second start rather than
  // being dropped.
  player.play("delete");
  EXPECT_TRUE(player.is_playing("delete"));
  EXPECT_EQ(player.starts("delete"), 2);

  ASSERT_TRUE(player.load("keep", make_wav({.frames = 960})));  // 20 ms
  player.play("keep");
  EXPECT_TRUE(wait_until_quiet(player, "keep"));
}

// A player that is not allowed still loads, but play starts nothing; on an allowed player, an
// unknown name plays nothing and adds no entry.
TEST(SoundPlayer, StaysSilentWhenNotAllowedOrUnknown) {
  SoundPlayer player(silent_output(false));
  ASSERT_TRUE(player.load("error", make_wav()));
  player.play("error");
  EXPECT_FALSE(player.is_playing("error"));
  EXPECT_EQ(player.starts("error"), 0);

  SoundPlayer allowed(silent_output());
  allowed.play("never-loaded");
  EXPECT_FALSE(allowed.has("never-loaded"));
}

// With no sink given, the player chooses its own output; even with no device, both plays count as
// starts and the 50 ms sound (2400 frames at the 48 kHz implied by 48000 frames being 1 s) still
// ends within the wait.
TEST(SoundPlayer, TheAutomaticOutputNeverBlocksWithoutADevice) {
  SoundPlayer player({.allowed = [] { return true; }});
  ASSERT_TRUE(player.load("complete", make_wav({.frames = 2400})));
  player.play("complete");
  player.play("complete");
  EXPECT_EQ(player.starts("complete"), 2);
  EXPECT_TRUE(wait_until_quiet(player, "complete"));
}

TEST(InterfaceSoundSetting, FollowsTheDesktopSwitch) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  // Skipped where the schema is absent, since g_settings_new aborts on an unknown schema. With the
  // memory backend, a value written here is seen by every reader in this process.
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE) : nullptr;
  if (!schema) GTEST_SKIP() << "gsettings-desktop-schemas is not installed";
  g_settings_schema_unref(schema);

  GSettings* settings = g_settings_new("org.gnome.desktop.sound");
  InterfaceSoundSetting setting;
  EXPECT_TRUE(setting.allowed());  // the schema's default
  g_settings_set_boolean(settings, "event-sounds", FALSE);
  EXPECT_FALSE(setting.allowed());

  // With no allowed callback, play follows the desktop switch: no start while event sounds are
  // off, one start once they are back on.
  SoundPlayer player({.sink = "fakesink"});  // reads the same switch
  ASSERT_TRUE(player.load("add", make_wav()));
  player.play("add");
  EXPECT_EQ(player.starts("add"), 0);

  g_settings_set_boolean(settings, "event-sounds", TRUE);
  EXPECT_TRUE(setting.allowed());
  player.play("add");
  EXPECT_EQ(player.starts("add"), 1);
  g_object_unref(settings);
}

// Keeps the last answer the resolver gave, or err("unanswered") if it was never called;
// invoke_handler's return says whether the command name was found.
Answer call(CommandTable& table, Services& services, const char* cmd, Json args) {
  Answer out = err("unanswered");
  bool known = invoke_handler(table, services, Call{cmd, std::move(args)}, [&](Answer a) { out = std::move(a); });
  EXPECT_TRUE(known) << cmd;
  return out;
}

TEST(SoundCommands, LoadAndPlayAsMainJobs) {
  CommandTable table;
  register_sound_commands(table);
  // Both commands answer at once, and the load or play itself is done later on the main context,
  // so the context is iterated before the player is checked.
  EXPECT_EQ(table.find("sound_load")->runs, Runs::AtOnce);
  EXPECT_EQ(table.find("sound_play")->runs, Runs::AtOnce);

  SoundPlayer player(silent_output());
  Services services;
  services.sounds = &player;

  auto wav = make_wav();
  Json bytes = Json::array();
  for (auto b : wav) bytes.push_back(b);
  auto a = call(table, services, "sound_load", {{"name", "add"}, {"wav", bytes}});
  ASSERT_TRUE(a.ok()) << a.error().text;
  EXPECT_TRUE(a->is_null());
  // Iterates until nothing is pending, so the queued load has run before has() is checked.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(player.has("add"));

  a = call(table, services, "sound_play", {{"name", "add"}});
  ASSERT_TRUE(a.ok());
  // Stops once the first start is seen or nothing more is pending.
  while (g_main_context_iteration(nullptr, FALSE) && player.starts("add") == 0) {
  }
  EXPECT_EQ(player.starts("add"), 1);

  // An empty byte list answers null and loads nothing.
  a = call(table, services, "sound_load", {{"name", "empty"}, {"wav", Json::array()}});
  ASSERT_TRUE(a.ok());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(player.has("empty"));
}

TEST(SoundCommands, RefuseBadArgumentsAtOnce) {
  CommandTable table;
  register_sound_commands(table);
  Services services;  // no player: a job would do nothing
  // 256 is not a byte, so the whole list is refused before any job is queued; only the prefix
  // naming the key and command is checked, by rfind at position 0.
  auto a = call(table, services, "sound_load", {{"name", "add"}, {"wav", {82, 73, 256}}});
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text.rfind("invalid args `wav` for command `sound_load`: ", 0), 0u) << a.error().text;
  a = call(table, services, "sound_play", Json::object());
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text, "invalid args `name` for command `sound_play`: command sound_play missing required key name");
  // A valid play still answers ok when Services holds no player.
  EXPECT_TRUE(call(table, services, "sound_play", {{"name", "add"}}).ok());
}

}  // namespace
}  // namespace zelvo
