// Batch import of dropped paths: walk order, progress events, failures per
// file, conversion, duplicates within a batch.
#include <gtest/gtest.h>

#include "commands/imports/import_batch.h"
#include "import_fixtures.h"
#include "library_checks.h"
#include "support/temp_library.h"

namespace zelvo::testing {
namespace {

class ImportBatchTest : public ::testing::Test {
 protected:
  ImportResult run(const std::vector<std::string>& paths, std::optional<std::int64_t> collection = std::nullopt) {
    return import_files(*lib.state, &events, paths, collection);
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

  TempLibrary lib;
  RecordingEvents events;
};

Json step(int done, int total) { return Json{{"done", done}, {"total", total}}; }

TEST_F(ImportBatchTest, AFolderIsImportedInByteOrderWithProgressBeforeEachFileAndAtTheEnd) {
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

TEST_F(ImportBatchTest, DirectlyNamedFilesOfOtherTypesFailWhileHiddenAndMissingOnesAreIgnored) {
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

TEST_F(ImportBatchTest, ABatchThatFindsNothingStillReportsOnce) {
  const auto r = run({});
  EXPECT_TRUE(r.added.empty() && r.duplicates.empty() && r.failed.empty());
  EXPECT_EQ(progress(), std::vector<Json>{step(0, 0)});
}

TEST_F(ImportBatchTest, HeifPicturesAreConvertedAndStoredAsJpeg) {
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

TEST_F(ImportBatchTest, TheSamePictureTwiceInOneBatchIsOneSaveAndOneDuplicate) {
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

}  // namespace
}  // namespace zelvo::testing
