// Export into a folder whose file system refuses permission bits or times, as
// SMB shares and CIFS mounts do. The test binary is linked with fchmod and
// futimens wrapped (-Wl,--wrap), so each case decides whether they fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "saves_fixture.h"

namespace {
int fchmod_errno = 0;
int futimens_errno = 0;
}  // namespace

extern "C" {
int __real_fchmod(int fd, mode_t mode);
int __real_futimens(int fd, const struct timespec times[2]);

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
}

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

class ExportToShareTest : public SavesTest {
 protected:
  void TearDown() override {
    fchmod_errno = 0;
    futimens_errno = 0;
    SavesTest::TearDown();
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
    ItemRow r;
    r.title = "Shared " + std::to_string(++n);
    const std::string id = save(r);
    lib.write_original(id + ".jpg", "picture bytes");
    const fs::path out = lib.root() / ("share-" + std::to_string(n));
    fs::create_directories(out);
    fchmod_errno = c.fchmod_fails;
    futimens_errno = c.futimens_fails;
    dialogs.answers.push_back(out);
    auto answer = call("export_items", {{"ids", {id}}});
    fchmod_errno = futimens_errno = 0;
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(*answer, 1);
    std::ifstream in(out / (r.title + ".jpg"), std::ios::binary);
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

}  // namespace
}  // namespace zelvo::testing
