// A call belongs to the workspace it was asked in. A switch asked after it may
// still run first: a large call is parsed off the main thread before it
// starts, and calls run side by side on the workers. Such a call must not act
// on the rows of the workspace switched to, where the same collection and
// board ids name other groups.
#include <gtest/gtest.h>

#include <string>

#include "commands/groups/register.h"
#include "commands/links/command_harness.h"
#include "commands/workspaces/register.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

class SwitchedCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.services.runtime = &runtime;
    register_groups_commands(table);
    register_workspaces_commands(table);
  }
  // `c` as the bridge stamps it: `seq` in the order the calls arrived.
  Answer arrived(std::string cmd, Json args, std::uint64_t seq) {
    Call c{std::move(cmd), std::move(args)};
    c.seq = seq;
    return test::call_with_main_loop(table, lib.services, std::move(c));
  }
  Json ok(std::string cmd, Json args = Json::object()) {
    const std::string name = cmd;
    Answer a = arrived(std::move(cmd), std::move(args), ++seq);
    EXPECT_TRUE(a.ok()) << name << ": " << (a.ok() ? "" : a.error().text);
    return a.ok() ? *a : Json();
  }
  // What the open workspace holds that a stray call could change.
  std::string groups() {
    return ok("list_collections").dump() + ok("list_boards").dump() + ok("board_doc", {{"id", 1}}).dump();
  }

  testing::TempLibrary lib;
  Runtime runtime;
  CommandTable table;
  std::uint64_t seq = 0;
};

TEST_F(SwitchedCalls, ACallAskedBeforeASwitchThatRanFirstLeavesTheOtherWorkspaceAlone) {
  const std::string home = (*lock_registry(*lib.state))->current;
  ok("create_collection", {{"name", "Home trips"}});
  ok("create_board", {{"name", "Home board"}});
  const std::string other = ok("create_library", {{"name", "Other"}}).get<std::string>();
  ok("switch_library", {{"id", other}});
  // The same ids, 1, name the other workspace's own groups.
  ok("create_collection", {{"name", "Other trips"}});
  ok("create_board", {{"name", "Other board"}});
  ok("save_board_doc", {{"id", 1}, {"doc", R"([{"kind":"note","text":"other"}])"}});
  const std::string other_groups = groups();
  ok("switch_library", {{"id", home}});
  const std::string home_groups = groups();

  struct Case {
    const char* cmd;
    Json args;
  } cases[] = {
      {"create_collection", {{"name", "Made at home"}}},
      {"rename_collection", {{"id", 1}, {"name", "Renamed at home"}}},
      {"delete_collection", {{"id", 1}}},
      {"create_board", {{"name", "Made at home"}}},
      {"rename_board", {{"id", 1}, {"name", "Renamed at home"}}},
      {"save_board_doc", {{"id", 1}, {"doc", R"([{"kind":"note","text":"home"}])"}}},
      {"set_board_stickers", {{"id", 1}, {"stickers", {"home"}}}},
      {"delete_board", {{"id", 1}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    const std::uint64_t asked = ++seq;
    ok("switch_library", {{"id", other}});
    const Answer a = arrived(c.cmd, c.args, asked);
    EXPECT_FALSE(a.ok()) << "answered " << a->dump();
    if (!a.ok())
      EXPECT_NE(a.error().text.find("the workspace was switched"), std::string::npos) << a.error().text;
    EXPECT_EQ(groups(), other_groups);
    ok("switch_library", {{"id", home}});
    EXPECT_EQ(groups(), home_groups) << "acted on the workspace left";
  }

  // Asked after the switch, the same call acts where the page now is.
  ok("switch_library", {{"id", other}});
  ok("rename_collection", {{"id", 1}, {"name", "Renamed in other"}});
  EXPECT_EQ(ok("list_collections")[0]["name"], "Renamed in other");

  // Calls of no workspace asked before a switch still run after it.
  const std::uint64_t asked = ++seq;
  ok("switch_library", {{"id", home}});
  const Answer listed = arrived("list_libraries", Json::object(), asked);
  ASSERT_TRUE(listed.ok()) << listed.error().text;
  EXPECT_EQ(listed->size(), 2u);
  const Answer renamed = arrived("rename_library", {{"id", other}, {"name", "Elsewhere"}}, asked);
  EXPECT_TRUE(renamed.ok()) << renamed.error().text;
}

}  // namespace
}  // namespace zelvo
