// The folder walk and file reading: order, hidden entries, depth, links,
// unreadable entries and conversion.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "commands/imports/image_files.h"
#include "commands/imports/read_ahead.h"
#include "commands/imports/read_image_file.h"
#include "import_fixtures.h"

namespace zelvo::testing {
namespace {
namespace fs = std::filesystem;

// The files found; the folders not entered, as the batch reports them, go to `not_entered`.
std::vector<std::string> walk(const std::vector<std::string>& paths, std::vector<std::string>& not_entered) {
  std::vector<std::string> files;
  for (const auto& p : paths) collect_image_files(p, 0, files, not_entered);
  return files;
}

// The files found, where every folder is entered.
std::vector<std::string> walk(const std::vector<std::string>& paths) {
  std::vector<std::string> not_entered;
  auto files = walk(paths, not_entered);
  EXPECT_EQ(not_entered, std::vector<std::string>{});
  return files;
}

TEST(FolderWalk, FindsPicturesInByteOrderAndSkipsHiddenEntries) {
  TempDir dir;
  const Bytes any = {1, 2, 3};
  for (const char* rel : {"drop/a.png", "drop/B.jpg", "drop/notes.txt", "drop/.hidden.png", "drop/.cache/x.png",
                          "drop/sub/C.WEBP", "drop/sub/b.heic", "drop/Z/z.gif", "drop/photo"})
    write_file(dir / rel, any);
  const std::string drop = dir / "drop";
  EXPECT_EQ(walk({drop}), (std::vector<std::string>{drop + "/B.jpg", drop + "/Z/z.gif", drop + "/a.png",
                                                     drop + "/sub/C.WEBP", drop + "/sub/b.heic"}));

  // Named directly: hidden files and missing paths add nothing; a file of
  // another type is not collected (the batch reports it); a path twice counts twice.
  EXPECT_EQ(walk({drop + "/.hidden.png", dir / "missing.png", drop + "/notes.txt", drop + "/photo"}),
            std::vector<std::string>{});
  EXPECT_EQ(walk({drop + "/a.png", drop + "/a.png"}), (std::vector<std::string>{drop + "/a.png", drop + "/a.png"}));
  // A trailing slash names the folder itself.
  EXPECT_EQ(walk({drop + "/sub/"}).size(), 2u);
}

TEST(FolderWalk, EntersEightNestedFoldersButNotNineAndNamesTheOneNotEntered) {
  TempDir dir;
  std::string eight = dir / "top", nine;
  for (int i = 1; i <= 8; ++i) eight += "/d" + std::to_string(i);
  nine = eight + "/d9";
  write_file(eight + "/deep8.png", {1});
  write_file(nine + "/deep9.png", {1});
  write_file(nine + "/d10/deep10.png", {1});
  std::vector<std::string> not_entered;
  EXPECT_EQ(walk({dir / "top"}, not_entered), std::vector<std::string>{eight + "/deep8.png"});
  EXPECT_EQ(not_entered, std::vector<std::string>{"top/d1/d2/d3/d4/d5/d6/d7/d8/d9: more than 8 folders deep"});
  // Dropped deeper down, the same folders are within reach.
  not_entered.clear();
  EXPECT_EQ(walk({eight}, not_entered),
            (std::vector<std::string>{eight + "/d9/d10/deep10.png", eight + "/d9/deep9.png", eight + "/deep8.png"}));
  EXPECT_EQ(not_entered, std::vector<std::string>{});
}

TEST(FolderWalk, FollowsLinksButEntersEachFolderOnce) {
  TempDir dir;
  write_file(dir / "top/a.png", {1});
  write_file(dir / "top/sub/b.png", {1});
  fs::create_directory_symlink(".", dir.path() / "top" / "current");  // a loop to its own folder
  fs::create_directory_symlink(".", dir.path() / "top" / "here");     // two such loops: 511 walks of top
  fs::create_directory_symlink("..", dir.path() / "top" / "sub" / "up");
  fs::create_directory_symlink(dir.path() / "top", dir.path() / "top" / "sub" / "again");
  fs::create_symlink(dir.path() / "nowhere.png", dir.path() / "top" / "dangling.png");
  fs::create_symlink("self.png", dir.path() / "top" / "self.png");  // a link to itself: ELOOP
  fs::create_directory_symlink(dir.path() / "top", dir.path() / "link-to-top");
  fs::create_directory_symlink(dir.path() / "top" / "sub", dir.path() / "link-to-sub");
  const std::string top = dir / "top", link_top = dir / "link-to-top", link_sub = dir / "link-to-sub";

  // Each picture once, by the first way the walk reaches its folder.
  EXPECT_EQ(walk({top}), (std::vector<std::string>{top + "/a.png", top + "/sub/b.png"}));
  // A link to a folder is walked like the folder.
  EXPECT_EQ(walk({link_top}), (std::vector<std::string>{link_top + "/a.png", link_top + "/sub/b.png"}));
  // Entered below, top is reached through sub's link to it, and sub not again.
  EXPECT_EQ(walk({link_sub}), (std::vector<std::string>{link_sub + "/again/a.png", link_sub + "/b.png"}));
}

// Runs fn in a child process as the unprivileged user "nobody", where file
// permissions apply even when the tests run as root; answers its exit status.
template <class F>
int as_nobody(F fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(FolderWalk, UnreadableFoldersAreNamedAndUnreadableFilesFailToRead) {
  TempDir dir;
  write_file(dir / "top/ok.png", {1});
  write_file(dir / "top/locked/inside.png", {1});
  write_file(dir / "top/secret.png", {1});
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir.path() / "top", fs::perms::all);
  fs::permissions(dir.path() / "top/ok.png", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(dir.path() / "top/locked", fs::perms::none);
  fs::permissions(dir.path() / "top/secret.png", fs::perms::none);
  const std::string top = dir / "top";

  const int status = as_nobody([&] {
    std::vector<std::string> not_entered;
    const auto files = walk({top}, not_entered);
    if (files != std::vector<std::string>{top + "/ok.png", top + "/secret.png"}) return 1;
    if (not_entered != std::vector<std::string>{"top/locked: Permission denied (os error 13)"}) return 4;
    // Dropped itself, it is named by its own name.
    not_entered.clear();
    if (!walk({top + "/locked"}, not_entered).empty()) return 5;
    if (not_entered != std::vector<std::string>{"locked: Permission denied (os error 13)"}) return 6;
    auto secret = read_image_file(top + "/secret.png", ReadPurpose::Import);
    if (secret.ok() || secret.error().text != "Permission denied (os error 13)") return 2;
    if (!read_image_file(top + "/ok.png", ReadPurpose::Import).ok()) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(ReadImageFile, ReadsOrdinaryFilesWholeWithTheirExtension) {
  TempDir dir;
  const Bytes jpeg = jpeg_picture(40, 30);
  write_file(dir / "Photo.JPEG", jpeg);
  auto file = read_image_file(dir / "Photo.JPEG", ReadPurpose::Import);
  ASSERT_TRUE(file.ok()) << file.error().text;
  EXPECT_EQ(Bytes(file->bytes.begin(), file->bytes.end()), jpeg);
  EXPECT_EQ(file->ext, "jpeg");

  auto missing = read_image_file(dir / "gone.png", ReadPurpose::Import);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

TEST(ReadImageFile, PipesAndDevicesNamedLikePicturesFailInsteadOfHanging) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero.jpg");
  for (const char* name : {"pipe.png", "zero.jpg"}) {
    auto file = read_image_file(dir / name, ReadPurpose::Import);
    ASSERT_FALSE(file.ok()) << name;
    EXPECT_EQ(file.error().text, NOT_A_FILE_TEXT);
  }
}

TEST(ReadImageFile, FilesOverOneGibibyteAreRefusedBeforeAnyByteIsRead) {
  TempDir dir;
  // Sparse files: their size costs no disk.
  const std::string big = dir / "big.png";
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, (1ll << 30) + 1), 0);
  ::close(fd);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  auto file = read_image_file(big, ReadPurpose::Import);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  ASSERT_FALSE(file.ok()) << file->bytes.size() << " bytes read";
  EXPECT_EQ(file.error().text, "the file is larger than 1 GiB");
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB: nothing was allocated for it

  // The read-ahead of a batch reads through the same door.
  ReadFile ahead;
  read_and_hash(big, ahead);
  ASSERT_FALSE(ahead.read.ok());
  EXPECT_EQ(ahead.read.error().text, "the file is larger than 1 GiB");
  EXPECT_TRUE(ahead.hash.empty());
}

TEST(ReadImageFile, ConvertsHeifPicturesToJpeg) {
  TempDir dir;
  write_file(dir / "IMG_0001.HEIC", heif_picture(64, 48));
  write_file(dir / "broken.heic", {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'});

  auto full = read_image_file(dir / "IMG_0001.HEIC", ReadPurpose::Import);
  ASSERT_TRUE(full.ok()) << full.error().text;
  EXPECT_EQ(full->ext, "jpg");
  ASSERT_GE(full->bytes.size(), 3u);
  EXPECT_EQ(full->bytes[0], 0xFF);  // a JPEG
  EXPECT_EQ(full->bytes[1], 0xD8);

  auto broken = read_image_file(dir / "broken.heic", ReadPurpose::Import);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().text, "can't convert .heic");

  // A file gone before it is read fails like any other picture.
  auto gone = read_image_file(dir / "gone.avif", ReadPurpose::Import);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zelvo::testing
