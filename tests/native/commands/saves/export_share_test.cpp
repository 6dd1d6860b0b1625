// Export into a folder whose file system refuses permission bits or times, as
// SMB shares and CIFS mounts do, or a rename that never replaces or a second
// link, as FAT disks and some shares do. The test binary is linked with these
// calls wrapped (-Wl,--wrap), so each case decides whether they fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <sstream>

#include "saves_fixture.h"

namespace {
int fchmod_errno = 0;
int futimens_errno = 0;
int renameat2_errno = 0;
int linkat_errno = 0;
int linkat_calls = 0;
}  // namespace

extern "C" {
int __real_fchmod(int fd, mode_t mode);
int __real_futimens(int fd, const struct timespec times[2]);
int __real_renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags);
int __real_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags);

int __wrap_fchmod(int fd, mode_t mode) {
  if (fchmod_errno == 0) return __real_fchmod(fd, mode);
  errno = fchmod_errno;
  return -1;
}
int __wrap_futimens(int fd, const struct timespec times[2]) {
  if (futimens_errno == 0) return __real_futimens(fd, times);
  errno = futimens_errno;
  return -1;
}
int __wrap_renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if (renameat2_errno == 0) return __real_renameat2(from_dir, from, to_dir, to, flags);
  errno = renameat2_errno;
  return -1;
}
int __wrap_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  ++linkat_calls;
  if (linkat_errno == 0) return __real_linkat(from_dir, from, to_dir, to, flags);
  errno = linkat_errno;
  return -1;
}
}

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

class ExportToShareTest : public SavesTest {
 protected:
  void TearDown() override {
    fchmod_errno = futimens_errno = renameat2_errno = linkat_errno = 0;
    SavesTest::TearDown();
  }
  // A save titled `title` whose original holds "picture bytes", and an empty
  // folder `folder` to export it into: the save's id.
  std::string save_for(const std::string& title, const fs::path& folder) {
    ItemRow r;
    r.title = title;
    const std::string id = save(r);
    lib.write_original(id + ".jpg", "picture bytes");
    fs::create_directories(folder);
    return id;
  }
};

TEST_F(ExportToShareTest, AFolderThatRefusesModeOrTimesStillGetsTheCopy) {
  struct Case {
    const char* what;
    int fchmod_fails, futimens_fails;
  };
  const Case cases[] = {
      {"mode not supported (SMB through the file manager)", EOPNOTSUPP, 0},
      {"mode not permitted (CIFS mount)", EPERM, 0},
      {"times not permitted", 0, EPERM},
      {"neither", EOPNOTSUPP, EPERM},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = "Shared " + std::to_string(++n);
    const fs::path out = lib.root() / ("share-" + std::to_string(n));
    const std::string id = save_for(title, out);
    fchmod_errno = c.fchmod_fails;
    futimens_errno = c.futimens_fails;
    dialogs.answers.push_back(out);
    auto answer = call("export_items", {{"ids", {id}}});
    fchmod_errno = futimens_errno = 0;
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(*answer, 1);
    std::ifstream in(out / (title + ".jpg"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "picture bytes");
  }
}

TEST_F(ExportToShareTest, WhereModeAndTimesWorkTheCopyCarriesThem) {
  const std::string id = save();
  lib.write_original(id + ".jpg", "bytes");
  const fs::path original = lib.library_dir() / "originals" / (id + ".jpg");
  ASSERT_EQ(::chmod(original.c_str(), 0640), 0);
  const struct timespec old_times[2] = {{1'000'000'000, 0}, {1'100'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, original.c_str(), old_times, 0), 0);
  const fs::path out = lib.root() / "out";
  fs::create_directories(out);
  dialogs.answers.push_back(out);
  ASSERT_TRUE(call("export_items", {{"ids", {id}}}).ok());
  const fs::path copy = *fs::directory_iterator(out);
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'100'000'000);
}

// Where the copy cannot take its name in the one step that never replaces, it
// still replaces nothing: not a file, not a link, whichever way it is named.
TEST_F(ExportToShareTest, AFolderWithoutANoReplaceRenameStillReplacesNothing) {
  // The calls the folder's file system refuses, by the errors they give.
  const std::map<std::string, std::pair<int, int>> refusing = {
      {"no rename that never replaces", {EINVAL, 0}},
      {"nor a second link (a FAT disk)", {EINVAL, EPERM}},
  };
  int n = 0;
  for (const auto& [what, errors] : refusing) {
    SCOPED_TRACE(what);
    const fs::path out = lib.root() / ("disk-" + std::to_string(++n));
    const std::string id = save_for("Disk", out);
    { std::ofstream(out / "Disk.jpg") << "keep me"; }
    fs::create_symlink(lib.root() / "nowhere.jpg", out / "Disk 2.jpg");
    std::tie(renameat2_errno, linkat_errno) = errors;
    dialogs.answers.push_back(out);
    linkat_calls = 0;
    auto answer = call("export_items", {{"ids", {id}}});
    renameat2_errno = linkat_errno = 0;
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(linkat_calls, 3);  // one try for each name, the last taken
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Disk.jpg", "Disk 2.jpg", "Disk 3.jpg"}));
    std::ifstream kept(out / "Disk.jpg"), copy(out / "Disk 3.jpg", std::ios::binary);
    std::stringstream kept_text, copy_bytes;
    kept_text << kept.rdbuf();
    copy_bytes << copy.rdbuf();
    EXPECT_EQ(kept_text.str(), "keep me");
    EXPECT_EQ(copy_bytes.str(), "picture bytes");
    EXPECT_FALSE(fs::exists(lib.root() / "nowhere.jpg"));
  }
}

}  // namespace
}  // namespace zelvo::testing
