/*
 * Tests for the saves commands that read, edit, favourite, tag and count single saves. Each test
 * builds its rows straight into a temporary library through the SavesTest fixture, then drives
 * commands through it. `ok` and `failure` expect success or failure, and `call` lets a test set
 * `repeated_fields` on the call first. The cut-short test uses the cut_short_at_each_write helper.
 * The helper gets the library folder, a reset, the edit run on this thread, and a check of the
 * stored fields. The commit test wraps the library state in CommitCount to read how often each
 * command flushed.
 */
#include "saves_fixture.h"
#include "support/commit_count.h"
#include "support/cut_short.h"

namespace zelvo::testing {
namespace {

class ItemsTest : public SavesTest {};

// Unknown keys such as `extra` do not fail the call. A trashed save is still answered, with an
// integer `deletedAt`. An id never saved gives null rather than an error, and only a missing `id`
// fails.
TEST_F(ItemsTest, GetItemAnswersTrashedSavesAndNullForUnknownIds) {
  std::string id = save();
  ok("trash_items", {{"ids", {id}}});
  Json item = ok("get_item", {{"id", id}, {"extra", true}});
  EXPECT_TRUE(item["deletedAt"].is_number_integer());
  EXPECT_TRUE(ok("get_item", {{"id", "never-was"}}).is_null());
  EXPECT_EQ(failure("get_item"),
            "invalid args `id` for command `get_item`: command get_item missing required key id");
}

// The cases run in order on one row, so each expected triple is the state left by every patch
// before it. A null title leaves the old title, and an empty note is written as empty. Spaces are
// kept, the snake_case key `source_url` is ignored, any text is taken as `sourceUrl`, and an empty
// patch changes nothing.
TEST_F(ItemsTest, UpdateItemWritesOnlyTheStringsGiven) {
  ItemRow r;
  r.title = "old title";
  r.note = "old note";
  r.source_url = "https://old.test";
  std::string id = save(r);
  auto fields = [&] {
    Json i = ok("get_item", {{"id", id}});
    return std::vector<std::string>{i["title"], i["note"], i["sourceUrl"]};
  };
  struct Case {
    Json patch;
    std::vector<std::string> expected;
  } cases[] = {
      {{{"note", "new note"}}, {"old title", "new note", "https://old.test"}},
      {{{"title", nullptr}, {"note", ""}}, {"old title", "", "https://old.test"}},
      {{{"title", "  spaced  "}}, {"  spaced  ", "", "https://old.test"}},
      {{{"source_url", "ignored"}}, {"  spaced  ", "", "https://old.test"}},
      {{{"sourceUrl", "not even a link"}}, {"  spaced  ", "", "not even a link"}},
      {Json::object(), {"  spaced  ", "", "not even a link"}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ok("update_item", {{"id", id}, {"patch", c.patch}}).is_null());
    EXPECT_EQ(fields(), c.expected) << c.patch.dump();
  }
  // Updating an id that does not exist is not an error; it answers null like a successful update.
  EXPECT_TRUE(ok("update_item", {{"id", "unknown"}, {"patch", {{"title", "x"}}}}).is_null());
  // A non-string field fails with an error naming that field. A patch that is not an object fails
  // with an error naming the `ItemPatch` record.
  EXPECT_NE(failure("update_item", {{"id", id}, {"patch", {{"title", 3}}}}).find("`title`"), std::string::npos);
  EXPECT_NE(failure("update_item", {{"id", id}, {"patch", "x"}}).find("struct ItemPatch"), std::string::npos);
}

// One edit of a save's details is one change: a run ended part-way keeps all
// of it or none, never a new title beside the old note.
TEST_F(ItemsTest, AnEditCutShortKeepsAllOfItOrNone) {
  // The values of the default row do not matter: the reset below writes the old triple before
  // every run.
  const std::string id = save();
  const std::vector<std::string> before{"old title", "old note", "https://old.test"};
  const std::vector<std::string> after{"new title", "new note", "https://new.test"};
  auto fields = [&] {
    Json i = ok("get_item", {{"id", id}});
    return std::vector<std::string>{i["title"], i["note"], i["sourceUrl"]};
  };
  // The helper gets the folder, a reset to the old values, the edit run on this thread, and a
  // check. The check accepts only the whole old triple or the whole new one.
  cut_short_at_each_write(
      lib.library_dir(),
      [&] {
        exec("UPDATE items SET title = 'old title', note = 'old note', source_url = 'https://old.test' WHERE id = " +
             quoted(id));
      },
      [&] {
        return run_here("update_item",
                        {{"id", id}, {"patch", {{"title", after[0]}, {"note", after[1]}, {"sourceUrl", after[2]}}}});
      },
      [&] {
        const auto now = fields();
        EXPECT_TRUE(now == before || now == after) << now[0] << " / " << now[1] << " / " << now[2];
      });
}

// The JSON reader keeps the last of a repeated key; the bridge notes it
// (Call::repeated_fields) and these records refuse it.
TEST_F(ItemsTest, AKeyGivenTwiceInAPatchOrAQueryFailsWithTheArgumentError) {
  ItemRow r;
  r.title = "kept";
  const std::string id = save(r);
  Call patch{"update_item", {{"id", id}, {"patch", {{"title", "second"}}}}};
  // The JSON holds `title` once, so the repeat reaches the command only through this list of
  // (argument, key) pairs.
  patch.repeated_fields = {{"patch", "title"}};
  auto answer = call(std::move(patch));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, "invalid args `patch` for command `update_item`: duplicate field `title`");
  // The refused patch wrote nothing, so the title is still the saved one.
  EXPECT_EQ(ok("get_item", {{"id", id}})["title"], "kept");

  Call query{"list_items", {{"query", {{"view", "all"}}}}};
  query.repeated_fields = {{"query", "view"}};
  answer = call(std::move(query));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, "invalid args `query` for command `list_items`: duplicate field `view`");

  // A repeat noted in another argument leaves these records alone.
  Call other{"update_item", {{"id", id}, {"patch", {{"title", "new"}}}}};
  // The repeat is keyed by argument name, so a pair naming `elsewhere` does not touch `patch`.
  other.repeated_fields = {{"elsewhere", "title"}};
  EXPECT_TRUE(call(std::move(other)).ok());
  EXPECT_EQ(ok("get_item", {{"id", id}})["title"], "new");
}

// Trace: a is tagged, b is filed, and c is tagged and filed. Favouring a, b and an unknown id
// gives 2 favourites, with the unknown id skipped. b is the only untagged save and a the only
// unsorted one. After b is unfavoured and a trashed, all is 2, untagged stays 1 (b), unsorted
// drops to 0, and trash is 1.
TEST_F(ItemsTest, SetFavoriteAndCounts) {
  EXPECT_EQ(ok("counts").dump(), R"({"all":0,"favorites":0,"untagged":0,"unsorted":0,"trash":0})");
  std::string a = save();
  std::string b = save();
  std::string c = save();
  tag(a, "t");
  put_in(collection("box"), b);
  tag(c, "t");
  put_in(collection("other"), c);
  ok("set_favorite", {{"ids", {a, b, "unknown"}}, {"value", true}});
  EXPECT_EQ(ok("counts").dump(), R"({"all":3,"favorites":2,"untagged":1,"unsorted":1,"trash":0})");
  ok("set_favorite", {{"ids", {b}}, {"value", false}});
  EXPECT_EQ(scalar("SELECT favorite FROM items WHERE id = " + quoted(b)), 0);
  ok("trash_items", {{"ids", {a}}});
  EXPECT_EQ(ok("counts").dump(), R"({"all":2,"favorites":0,"untagged":1,"unsorted":0,"trash":1})");
  // `value` must be a JSON boolean; the integer 1 is refused with an error naming the field.
  EXPECT_NE(failure("set_favorite", {{"ids", {a}}, {"value", 1}}).find("`value`"), std::string::npos);
}

// Favouring or tagging every save of a large selection flushes to disk once,
// not once per save: each of those flushes would hold the library for the
// listing and counts behind it.
TEST_F(ItemsTest, ListCommandsCommitTheirWholeListOnce) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(save());
  // Counts the commits made through the library state while the commands below run over all five
  // ids.
  CommitCount commits(*lib.state);
  const std::pair<const char*, Json> calls[] = {
      {"set_favorite", {{"ids", ids}, {"value", true}}},
      {"add_tag", {{"itemIds", ids}, {"name", "trip"}}},
  };
  for (const auto& [cmd, args] : calls) {
    ok(cmd, args);
    // Each command, over five ids, must show exactly one commit in the count read after it.
    EXPECT_EQ(commits.take(), 1) << cmd;
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE favorite = 1"), 5);
  // No tag links existed before, so five rows means every save got `trip` once.
  EXPECT_EQ(scalar("SELECT count(*) FROM item_tags"), 5);
}

}  // namespace
}  // namespace zelvo::testing
