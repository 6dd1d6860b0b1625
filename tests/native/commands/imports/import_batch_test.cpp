// Batch import of dropped paths: walk order, progress events, failures per
// file, conversion, duplicates within a batch. Each case runs as import_paths
// runs it (files read and hashed ahead on a pool) and without a pool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>

#include "commands/imports/content_hash.h"
#include "commands/imports/import_batch.h"
#include "commands/imports/import_image.h"
#include "commands/imports/previews.h"
#include "commands/imports/read_ahead.h"
#include "commands/imports/read_image_file.h"
#include "core/runtime.h"
#include "import_fixtures.h"
#include "library_checks.h"
#include "media/decode.h"
#include "media/fixtures.h"
#include "store/library_db.h"
#include "support/temp_library.h"

namespace zelvo::testing {
namespace {

class ImportBatchTest : public ::testing::TestWithParam<bool> {
 protected:
  ImportResult run(const std::vector<std::string>& paths, std::optional<std::int64_t> collection = std::nullopt) {
    return import_files(*lib.state, &events, paths, collection, GetParam() ? &runtime : nullptr);
  }
  std::string file(const std::string& rel, const Bytes& bytes) {
    const std::string path = (lib.root() / "drop" / rel).string();
    write_file(path, bytes);
    return path;
  }
  std::vector<Json> progress() const {
    std::vector<Json> out;
    for (const auto& [name, payload] : events.events()) {
      EXPECT_EQ(name, "import-progress");
      out.push_back(payload);
    }
    return out;
  }
  static std::vector<std::string> titles(const ImportResult& r) {
    std::vector<std::string> t;
    for (const auto& item : r.added) t.push_back(item.title);
    return t;
  }

  Runtime runtime;
  TempLibrary lib;
  RecordingEvents events;
};

Json step(int done, int total) { return Json{{"done", done}, {"total", total}}; }

TEST_P(ImportBatchTest, AFolderIsImportedInByteOrderWithProgressBeforeEachFileAndAtTheEnd) {
  file("folder/a.png", png_picture(20, 20, 1));
  file("folder/B.jpg", jpeg_picture(20, 20, 2));
  file("folder/notes.txt", {'h', 'i'});
  const auto r = run({(lib.root() / "drop/folder").string()});
  EXPECT_EQ(titles(r), (std::vector<std::string>{"B", "a"}));
  EXPECT_TRUE(r.failed.empty());
  EXPECT_EQ(progress(), (std::vector<Json>{step(0, 2), step(1, 2), step(2, 2)}));
  // The keys go out in the order done, total.
  EXPECT_EQ(progress().front().dump(), R"({"done":0,"total":2})");
  EXPECT_EQ(stored_rows(*lib.state).size(), 2u);
}

TEST_P(ImportBatchTest, DirectlyNamedFilesOfOtherTypesFailWhileHiddenAndMissingOnesAreIgnored) {
  const auto notes = file("notes.txt", {'h', 'i'});
  const auto bare = file("photo", png_picture(10, 10));
  const auto hidden = file(".hidden.png", png_picture(10, 10, 3));
  const auto fake = file("fake.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '!', '!', '!'});
  const auto good = file("good.gif", encoded_as(".gif", 10, 10, 4));
  const auto r = run({notes, fake, bare, hidden, (lib.root() / "missing.png").string(), good});
  // The unsupported entries come first, then the per-file failures in file order.
  EXPECT_EQ(r.failed, (std::vector<std::string>{"notes.txt: unsupported type", "photo: unsupported type",
                                                "fake.png: The image format could not be determined"}));
  EXPECT_EQ(titles(r), std::vector<std::string>{"good"});
  EXPECT_EQ(progress(), (std::vector<Json>{step(0, 2), step(1, 2), step(2, 2)}));
}

TEST_P(ImportBatchTest, ABatchThatFindsNothingStillReportsOnce) {
  const auto r = run({});
  EXPECT_TRUE(r.added.empty() && r.duplicates.empty() && r.failed.empty());
  EXPECT_EQ(progress(), std::vector<Json>{step(0, 0)});
}

// The pictures of a folder the walk does not enter are not in: the answer
// names it among the failures, after the files of other types named directly,
// so the user does not delete a source believing all of it is in.
TEST_P(ImportBatchTest, AFolderTooDeepIsNamedAmongTheFailures) {
  std::string deep = "D";
  for (int i = 0; i <= 9; ++i) {
    deep += "/L" + std::to_string(i);
    if (i == 7) file(deep + "/deep8.jpg", jpeg_picture(20, 20, 1));
  }
  file(deep + "/deep10.jpg", jpeg_picture(20, 20, 2));
  const auto notes = file("notes.txt", {'h', 'i'});
  const auto r = run({(lib.root() / "drop/D").string(), notes});
  EXPECT_EQ(titles(r), std::vector<std::string>{"deep8"});
  EXPECT_EQ(r.failed, (std::vector<std::string>{"notes.txt: unsupported type",
                                                "D/L0/L1/L2/L3/L4/L5/L6/L7/L8: more than 8 folders deep"}));
  EXPECT_EQ(stored_rows(*lib.state).size(), 1u);
}

TEST_P(ImportBatchTest, AFolderThatCannotBeListedIsNamedWithTheSystemsReason) {
  // Permissions do not stop root; the walk's own test covers root by dropping to another user.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, who lists any folder";
  file("E/ok.jpg", jpeg_picture(20, 20, 3));
  file("E/locked/in.jpg", jpeg_picture(20, 20, 4));
  const auto locked = lib.root() / "drop/E/locked";
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const auto r = run({(lib.root() / "drop/E").string()});
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  EXPECT_EQ(titles(r), std::vector<std::string>{"ok"});
  EXPECT_EQ(r.failed, std::vector<std::string>{"E/locked: Permission denied (os error 13)"});
}

TEST_P(ImportBatchTest, HeifPicturesAreConvertedAndStoredAsJpeg) {
  const auto heic = file("IMG_0001.HEIC", heif_picture(64, 48));
  const auto avif = file("sky.avif", heif_picture(40, 30, /*avif=*/true));
  const auto broken = file("IMG_0002.HEIC", {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0});
  const auto r = run({heic, broken, avif});
  ASSERT_EQ(r.added.size(), 2u);
  EXPECT_EQ(r.added[0].title, "IMG_0001");
  EXPECT_EQ(r.added[0].ext, "jpg");
  EXPECT_EQ(r.added[0].width, 64);
  EXPECT_EQ(r.added[0].height, 48);
  EXPECT_EQ(r.added[1].title, "sky");
  EXPECT_EQ(r.added[1].ext, "jpg");
  EXPECT_EQ(r.failed, std::vector<std::string>{"IMG_0002.HEIC: can't convert .heic"});
  // The stored original is the converted JPEG.
  const Bytes stored = read_file(lib.library_dir() / "originals" / (r.added[0].id + ".jpg"));
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored[0], 0xFF);
  EXPECT_EQ(stored[1], 0xD8);
}

// 64 × 64, black in every pixel and opaque only inside the shape: two of them
// differ in their alpha alone.
vips::VImage black_on_transparent(bool (*inside)(double dx, double dy)) {
  Bytes px(64u * 64u * 4u, 0);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) px[(y * 64 + x) * 4 + 3] = inside(x - 31.5, y - 31.5) ? 255 : 0;
  return fixtures::image(px, 64, 64, 4);
}
bool disc(double dx, double dy) { return dx * dx + dy * dy <= 24 * 24; }
bool square(double dx, double dy) { return std::abs(dx) <= 16 && std::abs(dy) <= 16; }

TEST_P(ImportBatchTest, TransparentHeifPicturesKeepTheirTransparencyLikeAPng) {
  const vips::VImage round = black_on_transparent(disc);
  file("discs/disc.png", fixtures::save(round, ".png"));
  file("discs/disc.heic", fixtures::save(round, ".heic[compression=hevc,Q=80]"));
  file("discs/disc.avif", fixtures::save(round, ".avif[compression=av1,Q=80,effort=0]"));
  // The same hidden colour as the disc, another shape: not the same picture.
  file("discs/square.heic", fixtures::save(black_on_transparent(square), ".heic[compression=hevc,Q=80]"));
  const auto r = run({(lib.root() / "drop/discs").string()});
  EXPECT_EQ(titles(r), (std::vector<std::string>{"disc", "disc", "disc", "square"}));
  EXPECT_TRUE(r.duplicates.empty()) << ::testing::PrintToString(r.duplicates);
  EXPECT_TRUE(r.failed.empty()) << ::testing::PrintToString(r.failed);

  const char* names[] = {"disc.avif", "disc.heic", "disc.png", "square.heic"};
  for (std::size_t i = 0; i < r.added.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const auto& item = r.added[i];
    EXPECT_EQ(item.ext, "png");
    EXPECT_EQ(item.thumb_ext, "png");
    EXPECT_EQ(item.width, 64);
    EXPECT_EQ(item.height, 64);
    const std::pair<const char*, std::string> stored[] = {{"originals", item.ext}, {"thumbs", item.thumb_ext}};
    for (const auto& [folder, ext] : stored) {
      SCOPED_TRACE(folder);
      auto p = media::open_image_file(lib.library_dir() / folder / (item.id + "." + ext));
      ASSERT_TRUE(p) << p.error().text;
      EXPECT_TRUE(p->has_alpha());
      EXPECT_LE(fixtures::rgba_at(*p, 1, 1)[3], 8) << "a corner stays see-through";
      EXPECT_LE(fixtures::rgba_at(*p, 31, 5)[3], 8) << "outside the disc and the square";
      const auto centre = fixtures::rgba_at(*p, 32, 32);
      EXPECT_GE(centre[3], 247);
      EXPECT_LE(std::max({centre[0], centre[1], centre[2]}), 8) << "black";
    }
  }
}

// A picture of more than 8 bits a channel is brought to 8 bits by scale:
// 50 % grey stays 50 % grey, and its alpha stays opaque.
TEST_P(ImportBatchTest, DeepHeifPicturesKeepTheirGreyWhenBroughtToEightBits) {
  const std::uint16_t grey = 0x8080;
  // Grey everywhere; with alpha, opaque everywhere or only inside a disc. Each
  // of another width, so that none is the duplicate of another.
  std::uint32_t width = 64;
  auto deep = [&](int bands, bool see_through_corners) {
    const std::uint32_t w = width++;
    std::vector<std::uint16_t> px(w * 64u * bands, grey);
    if (bands == 4)
      for (std::uint32_t i = 0; i < w * 64u; ++i)
        px[i * 4 + 3] = !see_through_corners || disc(i % w - 31.5, i / w - 31.5) ? 0xFFFF : 0;
    Bytes raw(px.size() * 2);
    std::memcpy(raw.data(), px.data(), raw.size());
    return fixtures::image(raw, w, 64, bands, VIPS_FORMAT_USHORT);
  };
  struct Case {
    std::string name, ext;
    vips::VImage picture;
    std::string options;
  };
  const Case cases[] = {
      {"ten.heic", "jpg", deep(3, false), ".heic[compression=hevc,bitdepth=10,Q=90]"},
      {"twelve.heic", "jpg", deep(3, false), ".heic[compression=hevc,bitdepth=12,Q=90]"},
      {"twelve.avif", "jpg", deep(3, false), ".avif[compression=av1,bitdepth=12,Q=90,effort=0]"},
      {"opaque-alpha.heic", "jpg", deep(4, false), ".heic[compression=hevc,bitdepth=10,Q=90]"},
      {"disc.avif", "png", deep(4, true), ".avif[compression=av1,bitdepth=12,Q=90,effort=0]"},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) paths.push_back(file("deep/" + c.name, fixtures::save(c.picture, c.options)));
  const auto r = run(paths);
  ASSERT_EQ(r.added.size(), std::size(cases)) << ::testing::PrintToString(r.failed);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(r.added[i].ext, cases[i].ext);
    auto p = media::open_image_file(lib.library_dir() / "originals" / (r.added[i].id + "." + r.added[i].ext));
    ASSERT_TRUE(p) << p.error().text;
    const auto centre = fixtures::rgba_at(*p, 32, 32);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], 128, 3);
    EXPECT_GE(centre[3], 250);
  }
}

// Fails when the call has not ended within a limit far above its work; the
// pipe is then opened for writing until the call ends, so that a read stuck on
// it gets its end and the test can finish.
template <class F>
auto ends_in_time(const std::string& fifo, F call) {
  auto done = std::async(std::launch::async, call);
  const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "still waiting for " << fifo;
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return done.get();
}

TEST_P(ImportBatchTest, APipeOrDeviceNamedLikeAHeifPictureFailsAloneAndTheRestIsImported) {
  file("pipe/a.jpg", jpeg_picture(20, 20, 1));
  file("pipe/c.jpg", jpeg_picture(20, 20, 2));
  const std::string fifo = (lib.root() / "drop/pipe/b.heic").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", lib.root() / "drop/pipe/d.avif");
  const auto r = ends_in_time(fifo, [&] { return run({(lib.root() / "drop/pipe").string()}); });
  EXPECT_EQ(titles(r), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(r.failed, (std::vector<std::string>{std::string("b.heic: ") + NOT_A_FILE_TEXT,
                                                std::string("d.avif: ") + NOT_A_FILE_TEXT}));
  EXPECT_EQ(stored_rows(*lib.state).size(), 2u);

  // Dragged over the window, the same files give no preview, and the others theirs.
  const auto peek = ends_in_time(fifo, [&] {
    return peek_images({fifo, (lib.root() / "drop/pipe/d.avif").string(), (lib.root() / "drop/pipe/c.jpg").string()});
  });
  ASSERT_EQ(peek.size(), 3u);
  EXPECT_TRUE(peek[0].is_null());
  EXPECT_TRUE(peek[1].is_null());
  EXPECT_TRUE(peek[2].is_string());
}

TEST_P(ImportBatchTest, TheSamePictureTwiceInOneBatchIsOneSaveAndOneDuplicate) {
  const auto a = file("one/photo.jpeg", jpeg_picture(30, 30, 9));
  const auto b = file("two/copy.jpg", jpeg_picture(30, 30, 9));
  const std::int64_t col = make_collection(*lib.state, "Both");
  const auto r = run({a, b}, col);
  ASSERT_EQ(r.added.size(), 1u);
  EXPECT_EQ(r.added[0].ext, "jpg");  // photo.jpeg is stored as jpg
  EXPECT_TRUE(r.added[0].sorted);
  EXPECT_EQ(r.duplicates, std::vector<std::string>{r.added[0].id});
  EXPECT_TRUE(membership(*lib.state, col, r.added[0].id).has_value());
}

TEST_P(ImportBatchTest, APictureTooTallForAJpegThumbnailFailsAloneAndLeavesNoFile) {
  // 600 wide keeps its full size as thumbnail, and 70,000 is past what JPEG can hold.
  static const Bytes scroll =
      fixtures::save(fixtures::image(Bytes(600u * 70000u, 128), 600, 70000, 1), ".png[compression=1]");
  const auto r = run({file("a.png", png_picture(20, 20, 1)), file("scroll.png", scroll),
                      file("c.jpg", jpeg_picture(20, 20, 2))});
  EXPECT_EQ(titles(r), (std::vector<std::string>{"a", "c"}));
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0],
            "scroll.png: The image could not be encoded in JPEG format: VipsJpeg: Maximum supported image dimension "
            "is 65500 pixels");
  EXPECT_EQ(stored_rows(*lib.state).size(), 2u);
  // Only the two saves' files: nothing written for the one that failed, no temporary left.
  ASSERT_EQ(r.added.size(), 2u);
  std::vector<std::string> originals{r.added[0].id + ".png", r.added[1].id + ".jpg"};
  std::sort(originals.begin(), originals.end());
  EXPECT_EQ(folder_names(lib.library_dir() / "originals"), originals);
  EXPECT_EQ(folder_names(lib.library_dir() / "thumbs").size(), 2u);
}

TEST_P(ImportBatchTest, AProfiledPictureGetsAnSrgbThumbnailAndPaletteAndKeepsItsOriginal) {
  const Bytes p3 = fixtures::save(fixtures::in_profile(fixtures::solid(64, 48, {30, 200, 60}), "p3"), ".png");
  const auto r = run({file("phone.png", p3)});
  ASSERT_EQ(r.added.size(), 1u);
  const std::string id = r.added[0].id;
  EXPECT_EQ(read_file(lib.library_dir() / "originals" / (id + ".png")), p3);

  const auto rows = stored_rows(*lib.state);
  ASSERT_EQ(rows.size(), 1u);
  auto thumb = media::open_image_file(lib.library_dir() / "thumbs" / (id + "." + rows[0].thumb_ext));
  ASSERT_TRUE(thumb) << thumb.error().text;
  const auto px = fixtures::rgba_at(*thumb, 32, 24);
  unsigned pr = 0, pg = 0, pb = 0;
  ASSERT_EQ(std::sscanf(rows[0].palette.c_str(), "[\"#%02x%02x%02x", &pr, &pg, &pb), 3) << rows[0].palette;
  const int want[3] = {30, 200, 60};
  const int seen[2][3] = {{px[0], px[1], px[2]}, {int(pr), int(pg), int(pb)}};
  for (const auto& colour : seen)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c], want[c], 3) << "thumbnail, then palette: " << rows[0].palette;
}

TEST_P(ImportBatchTest, AFolderImportedAgainIsAllDuplicatesInOrderWithTheSameProgress) {
  // More files than are read ahead at once, a duplicate inside the batch, a
  // converted picture and files that fail, spread through the walk.
  std::vector<std::string> names;
  for (int i = 0; i < 14; ++i) {
    const std::string name = "f" + std::to_string(10 + i);
    if (i == 3) file("again/" + name + ".png", {'n', 'o', 'p', 'e'});
    else if (i == 7) file("again/" + name + ".heic", heif_picture(32, 24));
    else if (i == 11) file("again/" + name + ".jpg", jpeg_picture(24, 24, 5));  // the same bytes as f15
    else file("again/" + name + (i % 2 ? ".jpg" : ".png"), i % 2 ? jpeg_picture(24, 24, i) : png_picture(24, 24, i));
  }
  const std::string folder = (lib.root() / "drop/again").string();
  const auto first = run({folder});
  ASSERT_EQ(first.added.size(), 12u);
  ASSERT_EQ(first.duplicates.size(), 1u);
  EXPECT_EQ(first.duplicates[0], first.added[4].id);  // f21 is f15 again
  EXPECT_EQ(first.failed, std::vector<std::string>{"f13.png: The image format could not be determined"});
  std::vector<Json> steps;
  for (int i = 0; i <= 14; ++i) steps.push_back(step(i, 14));
  EXPECT_EQ(progress(), steps);

  const std::size_t before = progress().size();
  const auto again = run({folder});
  EXPECT_TRUE(again.added.empty());
  // Every picture is found again, in walk order, and the same file still fails.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < first.added.size(); ++i) {
    expected.push_back(first.added[i].id);
    if (i == 9) expected.push_back(first.added[4].id);  // f21, between f20 and f22
  }
  EXPECT_EQ(again.duplicates, expected);
  EXPECT_EQ(again.failed, first.failed);
  const auto all = progress();
  EXPECT_EQ(std::vector<Json>(all.begin() + std::ptrdiff_t(before), all.end()), steps);
  EXPECT_EQ(stored_rows(*lib.state).size(), 12u);
}

using testing::put_library;

// Switches to `folder` when the batch announces picture `at`, then calls `after`.
class SwitchingEvents : public RecordingEvents {
 public:
  SwitchingEvents(AppState& state, std::filesystem::path folder, int at, std::function<void()> after = {})
      : m_state(state), m_folder(std::move(folder)), m_at(at), m_after(std::move(after)) {}
  void emit(const std::string& event, const Json& payload) override {
    RecordingEvents::emit(event, payload);
    if (payload["done"] != m_at) return;
    put_library(m_state, m_folder);
    if (m_after) m_after();
  }

 private:
  AppState& m_state;
  std::filesystem::path m_folder;
  int m_at;
  std::function<void()> m_after;
};

// The names of the files opened in one folder (by this process, a child
// converting a picture, anyone) since the last take().
class OpenedFiles {
 public:
  explicit OpenedFiles(const std::filesystem::path& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN) < 0) throw std::runtime_error("no inotify");
  }
  ~OpenedFiles() { ::close(m_fd); }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;
  std::set<std::string> take() {
    std::set<std::string> names;
    alignas(inotify_event) char buf[16384];
    for (ssize_t n; (n = ::read(m_fd, buf, sizeof buf)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len && !(e->mask & IN_ISDIR)) names.insert(e->name);
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }

 private:
  int m_fd;
};

TEST_P(ImportBatchTest, PicturesAfterAWorkspaceSwitchFailAndNothingLandsInTheOtherLibrary) {
  const auto home = lib.library_dir();
  const auto other = lib.root() / "other";
  ASSERT_TRUE(create_library_dirs(other).ok());
  std::vector<Bytes> pictures;
  for (int i = 0; i < 6; ++i) {
    pictures.push_back(png_picture(24, 24, 40 + i));
    file("trip/p" + std::to_string(i) + ".png", pictures.back());
  }
  // The other library has its own collection 1 and, in its Trash, the bytes of p4.
  put_library(*lib.state, other);
  ASSERT_EQ(make_collection(*lib.state, "Unrelated"), 1);
  const std::string trashed = lib.insert_item({.hash = content_hash(pictures[4]), .deleted_at = 5});
  put_library(*lib.state, home);
  const std::int64_t trips = make_collection(*lib.state, "Trips");
  ASSERT_EQ(trips, 1);

  SwitchingEvents switching(*lib.state, other, 2);
  const auto r = import_files(*lib.state, &switching, {(lib.root() / "drop/trip").string()}, trips,
                              GetParam() ? &runtime : nullptr);
  EXPECT_EQ(titles(r), (std::vector<std::string>{"p0", "p1"}));
  EXPECT_TRUE(r.duplicates.empty());
  EXPECT_EQ(r.failed, std::vector<std::string>{std::string("4 files: ") + WORKSPACE_SWITCHED_TEXT});

  EXPECT_EQ(stored_rows_at(home).size(), 2u);
  // The other library is as it was: its one trashed save, no new file, an empty collection.
  const auto rows = stored_rows_at(other);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, trashed);
  EXPECT_EQ(rows[0].deleted_at, 5);
  EXPECT_EQ(folder_names(other / "originals"), std::vector<std::string>{});
  EXPECT_EQ(folder_names(other / "thumbs"), std::vector<std::string>{});
  EXPECT_FALSE(membership(*lib.state, 1, trashed).has_value());
}

TEST_P(ImportBatchTest, AtAWorkspaceSwitchTheBatchStopsReadingAndReportsTheRestInOneLine) {
  const auto other = lib.root() / "other";
  ASSERT_TRUE(create_library_dirs(other).ok());
  constexpr int FILES = 40;
  for (int i = 0; i < FILES; ++i) {
    const std::string name = "many/p" + std::to_string(10 + i);
    // Every tenth is converted when read, the heaviest work a batch does per file.
    if (i % 10 == 9) file(name + ".heic", heif_picture(32, 24));
    else file(name + ".png", png_picture(24, 24, 60 + i));
  }
  OpenedFiles opened(lib.root() / "drop/many");
  SwitchingEvents switching(*lib.state, other, 2, [&] { (void)opened.take(); });
  const auto r = import_files(*lib.state, &switching, {(lib.root() / "drop/many").string()}, std::nullopt,
                              GetParam() ? &runtime : nullptr);
  // Only reads already running when the switch came may finish; nothing new starts.
  const auto read_after = opened.take();
  EXPECT_LE(read_after.size(), GetParam() ? ReadAhead::FILES_AHEAD : 0u)
      << "read after the switch: " << ::testing::PrintToString(read_after);
  EXPECT_EQ(titles(r), (std::vector<std::string>{"p10", "p11"}));
  EXPECT_EQ(r.failed, std::vector<std::string>{std::string("38 files: ") + WORKSPACE_SWITCHED_TEXT});
  // No progress in the workspace switched to, not even a last one.
  std::vector<Json> steps;
  for (const auto& [name, payload] : switching.events()) steps.push_back(payload);
  EXPECT_EQ(steps, (std::vector<Json>{step(0, FILES), step(1, FILES), step(2, FILES)}));
  EXPECT_EQ(stored_rows_at(other).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Batch, ImportBatchTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ReadAhead" : "InTurn"; });

}  // namespace
}  // namespace zelvo::testing
