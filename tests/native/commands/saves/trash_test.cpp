#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "core/unique_fd.h"
#include "saves_fixture.h"
#include "store/leftovers.h"
#include "support/commit_count.h"

namespace zelvo::testing {
namespace {

// Marks a file immutable while it lives, as its owner or an administrator may:
// then not even root renames or removes it. The flag is cleared at the end
// whatever the test did, or the temporary folder could not be removed.
class Immutable {
 public:
  explicit Immutable(std::filesystem::path file) : m_file(std::move(file)) { m_error = set(true); }
  ~Immutable() {
    if (m_error.empty()) set(false);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  // Why the flag could not be set (a file system without it, no privilege); empty once set.
  const std::string& error() const { return m_error; }

 private:
  std::string set(bool on) {
    UniqueFd fd(::open(m_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return std::strerror(errno);
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    if (::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) != 0) return std::strerror(errno);
    return {};
  }
  std::filesystem::path m_file;
  std::string m_error;
};

class TrashTest : public SavesTest {
 protected:
  // A save with both files on disk.
  std::string save_with_files() {
    std::string id = save();
    lib.write_original(id + ".jpg", "original");
    lib.write_thumb(id + ".jpg", "thumb");
    return id;
  }
  bool has_original(const std::string& id) { return std::filesystem::exists(lib.library_dir() / "originals" / (id + ".jpg")); }
  bool has_thumb(const std::string& id) { return std::filesystem::exists(lib.library_dir() / "thumbs" / (id + ".jpg")); }
};

TEST_F(TrashTest, TrashKeepsTheFirstTimeAndRestoreBringsEverythingBack) {
  std::string a = save();
  std::string b = save();
  tag(a, "t");
  put_in(collection("c"), a);
  exec("UPDATE items SET deleted_at = 5 WHERE id = " + quoted(b));
  ok("trash_items", {{"ids", {a, b, "ghost"}}});
  EXPECT_EQ(scalar("SELECT deleted_at FROM items WHERE id = " + quoted(b)), 5);
  EXPECT_GT(scalar("SELECT deleted_at FROM items WHERE id = " + quoted(a)), 5);

  ok("restore_items", {{"ids", {a, "ghost"}}});
  Json item = ok("get_item", {{"id", a}});
  EXPECT_TRUE(item["deletedAt"].is_null());
  EXPECT_EQ(item["tags"], Json({"t"}));
  EXPECT_EQ(item["sorted"], true);
}

// The answer names the saves that are in the gallery after the call, each
// once, in the order given: a save deleted forever while it waited in the
// Trash, or an id never known, is left out; one brought back meanwhile counts.
TEST_F(TrashTest, RestoreAnswersWhichSavesCameBack) {
  const std::string a = save(), b = save(), c = save();
  ok("trash_items", {{"ids", {a, b, c}}});
  ok("delete_forever", {{"ids", {b}}});
  EXPECT_EQ(ok("restore_items", {{"ids", {a, b, "ghost", c, a}}}), Json({a, c}));
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE deleted_at IS NOT NULL"), 0);
  EXPECT_EQ(ok("restore_items", {{"ids", {b}}}), Json::array());
  EXPECT_EQ(ok("restore_items", {{"ids", {c}}}), Json({c}));
  EXPECT_EQ(ok("restore_items", {{"ids", Json::array()}}), Json::array());
}

TEST_F(TrashTest, OneCallStampsOneTime) {
  std::string a = save();
  std::string b = save();
  ok("trash_items", {{"ids", {a, b}}});
  EXPECT_EQ(scalar("SELECT count(DISTINCT deleted_at) FROM items"), 1);
}

// Only saves in the Trash are deleted: one given while back in the gallery
// (restored by Undo while the question was open) keeps its row and files, and
// the answer counts only the saves that went.
TEST_F(TrashTest, DeleteForeverRemovesOnlyTrashedRowsFilesAndUnusedTags) {
  std::string live = save_with_files();
  std::string trashed = save_with_files();
  std::string kept = save_with_files();
  tag(live, "on-live");
  tag(trashed, "only-trashed");
  tag(trashed, "shared");
  tag(kept, "shared");
  ok("trash_items", {{"ids", {trashed}}});

  EXPECT_EQ(ok("delete_forever", {{"ids", {live, "ghost", trashed, live, trashed}}}), 1);
  EXPECT_FALSE(has_original(trashed));
  EXPECT_FALSE(has_thumb(trashed));
  EXPECT_TRUE(ok("get_item", {{"id", trashed}}).is_null());
  EXPECT_TRUE(has_original(kept));
  EXPECT_TRUE(has_original(live));
  EXPECT_TRUE(has_thumb(live));
  Json back = ok("get_item", {{"id", live}});
  ASSERT_TRUE(back.is_object());
  EXPECT_TRUE(back["deletedAt"].is_null());
  std::set<std::string> names;
  for (const auto& t : ok("list_tags")) names.insert(t["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"on-live", "shared"}));
}

TEST_F(TrashTest, EmptyListStillPrunesTags) {
  ok("add_tag", {{"itemIds", Json::array()}, {"name", "unused"}});
  EXPECT_EQ(ok("delete_forever", {{"ids", Json::array()}}), 0);
  EXPECT_EQ(ok("list_tags"), Json::array());
}

TEST_F(TrashTest, MissingThumbnailStillCounts) {
  std::string id = save();
  lib.write_original(id + ".jpg", "original");
  ok("trash_items", {{"ids", {id}}});
  EXPECT_EQ(ok("delete_forever", {{"ids", {id}}}), 1);
  EXPECT_FALSE(has_original(id));
}

TEST_F(TrashTest, EmptyTrashDeletesOnlyTrashedSaves) {
  EXPECT_EQ(ok("empty_trash"), 0);
  std::string live = save_with_files();
  std::string a = save_with_files();
  std::string b = save_with_files();
  tag(a, "gone-with-trash");
  ok("trash_items", {{"ids", {a, b}}});
  EXPECT_EQ(ok("empty_trash"), 2);
  EXPECT_FALSE(has_original(a));
  EXPECT_FALSE(has_thumb(b));
  EXPECT_TRUE(has_original(live));
  EXPECT_EQ(ok("counts")["all"], 1);
  EXPECT_EQ(ok("list_tags"), Json::array());
}

// A whole list goes to disk as one write: one commit however many saves, where
// each id used to commit (and flush) on its own and held the lock meanwhile.
TEST_F(TrashTest, EachCommandCommitsItsWholeListOnce) {
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(save_with_files());
  tag(ids[0], "t");
  const std::pair<const char*, Json> calls[] = {
      {"trash_items", {{"ids", ids}}},
      {"restore_items", {{"ids", {ids[3], ids[4], ids[5]}}}},
      {"delete_forever", {{"ids", {ids[0], ids[1], ids[2]}}}},
      {"trash_items", {{"ids", {ids[3], ids[4], ids[5]}}}},
      {"empty_trash", Json::object()},
  };
  {
    CommitCount commits(*lib.state);
    for (const auto& [cmd, args] : calls) {
      ok(cmd, args);
      EXPECT_EQ(commits.take(), 1) << cmd;
    }
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM items"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM tags"), 0);
  // Deleting a save removes its pictures from boards through an index, not a
  // scan of every picture of every board per save.
  EXPECT_EQ(scalar("SELECT count(*) FROM pragma_index_list('board_items') l, pragma_index_info(l.name) i "
                   "WHERE i.seqno = 0 AND i.name = 'item_id'"),
            1);
}

TEST_F(TrashTest, AFailingStatementKeepsTheIdsBeforeItChangedAndLeavesNoWriteOpen) {
  std::string a = save(), b = save(), c = save();
  exec("CREATE TRIGGER refuse_b BEFORE UPDATE ON items WHEN old.id = " + quoted(b) +
       " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_EQ(failure("trash_items", {{"ids", {a, b, c}}}), "refused");
  EXPECT_GT(scalar("SELECT count(*) FROM items WHERE deleted_at IS NOT NULL AND id = " + quoted(a)), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE deleted_at IS NOT NULL"), 1);
  exec("UPDATE items SET deleted_at = 7 WHERE id = " + quoted(c));
  EXPECT_EQ(failure("restore_items", {{"ids", {a, b, c}}}), "refused");
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(scalar("SELECT deleted_at FROM items WHERE id = " + quoted(c)), 7);
  // The next command is not caught in a write left open.
  exec("DROP TRIGGER refuse_b");
  ok("restore_items", {{"ids", {c}}});
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE deleted_at IS NOT NULL"), 0);
}

// Files are set aside under hidden names before their row goes: a delete
// that fails puts them back, one that succeeds leaves nothing hidden behind.
TEST_F(TrashTest, ADeleteThatFailsPutsTheFilesBackAndOneThatWorksLeavesNoHiddenFile) {
  std::string a = save_with_files();
  std::string b = save_with_files();
  ok("trash_items", {{"ids", {a, b}}});
  exec("CREATE TRIGGER refuse_b BEFORE DELETE ON items WHEN old.id = " + quoted(b) +
       " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto failed = call("delete_forever", {{"ids", {a, b}}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "refused");
  EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE id = " + quoted(a)), 0);
  // a's row went first and stays gone; the call removes no file, as before.
  EXPECT_TRUE(has_original(b));
  EXPECT_TRUE(has_thumb(b));
  EXPECT_TRUE(ok("get_item", {{"id", b}}).is_object());

  exec("DROP TRIGGER refuse_b");
  EXPECT_EQ(ok("delete_forever", {{"ids", {b}}}), 1);
  EXPECT_FALSE(has_original(b));
  for (const char* sub : {"originals", "thumbs"})
    for (const auto& e : std::filesystem::directory_iterator(lib.library_dir() / sub))
      if (e.path().filename().string().find(b) != std::string::npos) ADD_FAILURE() << "left: " << e.path();
}

// A save whose files cannot be removed (one of them immutable) keeps its row
// and its files under their own names, and the command fails with the reason,
// so the page says the files could not be removed; the saves before it in the
// list are deleted, those after it stay. Deleted anyway, it would leave a file
// under its own name that nothing ever removes.
TEST_F(TrashTest, ASaveWhoseFilesCannotBeRemovedStaysInTheTrashWithTheReason) {
  for (const char* sub : {"originals", "thumbs"}) {
    for (const std::string cmd : {"delete_forever", "empty_trash"}) {
      SCOPED_TRACE(cmd + " with an immutable file in " + sub);
      const std::string a = save_with_files(), b = save_with_files(), c = save_with_files();
      ok("trash_items", {{"ids", {a, b, c}}});
      const Json args = cmd == "empty_trash" ? Json::object() : Json{{"ids", {a, b, c}}};
      {
        Immutable stuck(lib.library_dir() / sub / (b + ".jpg"));
        if (!stuck.error().empty()) GTEST_SKIP() << "no immutable file can be made here: " << stuck.error();
        const Answer failed = call(cmd, args);
        ASSERT_FALSE(failed.ok()) << "answered " << failed->dump();
        EXPECT_EQ(failed.error().text, "Operation not permitted (os error 1)");
      }
      EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE deleted_at IS NOT NULL AND id = " + quoted(b)), 1);
      EXPECT_TRUE(has_original(b));
      EXPECT_TRUE(has_thumb(b));
      if (cmd == "delete_forever") {
        EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE id = " + quoted(a)), 0);
        EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE id = " + quoted(c)), 1);
      }

      // Once the file may go, the same command deletes what is left, and
      // the next opening of the library sweeps what the failed one set aside.
      ok(cmd, args);
      EXPECT_EQ(scalar("SELECT count(*) FROM items"), 0);
      ASSERT_TRUE(sweep_library_leftovers((*lock_db(*lib.state)).conn(), lib.library_dir()).ok());
      for (const char* folder : {"originals", "thumbs"})
        for (const auto& e : std::filesystem::directory_iterator(lib.library_dir() / folder))
          ADD_FAILURE() << "left: " << e.path();
    }
  }
}

}  // namespace
}  // namespace zelvo::testing
