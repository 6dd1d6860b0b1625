// Import of one picture into a real temporary library: rows, files, duplicates,
// thumbnails, orientation, and what stays behind when something fails.
#include "commands/imports/import_image.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "commands/imports/content_hash.h"
#include "commands/imports/import_batch.h"
#include "import_fixtures.h"
#include "library_checks.h"
#include "media/decode.h"
#include "store/library_db.h"
#include "support/cut_short.h"
#include "support/temp_library.h"

namespace zelvo::testing {
namespace {
namespace fs = std::filesystem;

// Each test gets a fresh temporary library; `result` collects the outcome of every import() call
// in a test, so its lists grow across calls.
class ImportImageTest : public ::testing::Test {
 protected:
  // The default info is a png claim with empty title and source and no collection id.
  Status import(const Bytes& bytes, ImportInfo info = {"png", "", "", std::nullopt}) {
    return import_image(*lib.state, bytes, info, result);
  }
  // The one new save that importing these bytes, claimed as `claimed`, makes.
  Item import_new(const Bytes& bytes, const char* claimed) {
    // Uses its own result so `result` stays untouched; failures throw, since a function that
    // returns a value cannot use gtest's ASSERT macros.
    ImportResult one;
    auto done = import_image(*lib.state, bytes, {claimed, "", "", std::nullopt}, one);
    if (!done.ok()) throw std::runtime_error(done.error().text);
    if (one.added.size() != 1) throw std::runtime_error("no new save");
    return one.added[0];
  }
  fs::path originals() const { return lib.library_dir() / "originals"; }
  fs::path thumbs() const { return lib.library_dir() / "thumbs"; }
  // Decodes without applying orientation, so the size is that of the thumbnail's coded pixels.
  media::Picture thumbnail_of(const Item& item) const {
    auto bytes = read_file(thumbs() / (item.id + "." + item.thumb_ext));
    auto pic = media::decode_image(bytes, media::Orientation::Ignore);
    if (!pic.ok()) throw std::runtime_error(pic.error().text);
    return *pic;
  }
  // Nothing of a failed import stays: no row, no file, no temporary file.
  void expect_library_empty() {
    EXPECT_TRUE(stored_rows(*lib.state).empty());
    EXPECT_EQ(folder_names(originals()), std::vector<std::string>{});
    EXPECT_EQ(folder_names(thumbs()), std::vector<std::string>{});
  }

  TempLibrary lib;
  ImportResult result;
};

TEST_F(ImportImageTest, ANewPictureBecomesASaveWithItsRowAndFiles) {
  const Bytes jpeg = jpeg_picture(64, 48);
  // The claim "JPEG" comes out as ext "jpg", and the title is stored with its surrounding spaces
  // trimmed.
  auto done = import(jpeg, {"JPEG", "  Lake at dusk ", "https://example.com/lake", std::nullopt});
  ASSERT_TRUE(done.ok()) << done.error().text;
  ASSERT_EQ(result.added.size(), 1u);
  EXPECT_TRUE(result.duplicates.empty());
  EXPECT_TRUE(result.failed.empty());

  const Item& item = result.added[0];
  // The id has the form of a version-4 UUID: a "4" opens the third group and the fourth group
  // starts with 8, 9, a or b.
  EXPECT_TRUE(
      std::regex_match(item.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << item.id;
  EXPECT_EQ(item.title, "Lake at dusk");
  EXPECT_EQ(item.ext, "jpg");
  EXPECT_EQ(item.thumb_ext, "jpg");
  EXPECT_EQ(item.width, 64);
  EXPECT_EQ(item.height, 48);
  EXPECT_EQ(item.size_bytes, static_cast<std::int64_t>(jpeg.size()));
  EXPECT_EQ(item.source_url, "https://example.com/lake");
  EXPECT_FALSE(item.palette.empty());
  EXPECT_FALSE(item.deleted_at.has_value());
  EXPECT_FALSE(item.sorted);

  const auto rows = stored_rows(*lib.state);
  ASSERT_EQ(rows.size(), 1u);
  // The stored hash is content_hash of the received bytes, which is what the duplicate tests below
  // insert to match a save.
  EXPECT_EQ(rows[0].hash, content_hash(jpeg));
  EXPECT_EQ(rows[0].palette.find(' '), std::string::npos);
  EXPECT_GT(rows[0].created_at, 1'700'000'000'000);

  // The original keeps its bytes; no temporary file is left beside the two files.
  EXPECT_EQ(read_file(originals() / (item.id + ".jpg")), jpeg);
  EXPECT_EQ(folder_names(originals()), std::vector<std::string>{item.id + ".jpg"});
  EXPECT_EQ(folder_names(thumbs()), std::vector<std::string>{item.id + ".jpg"});
  // 64×48 is within the thumbnail limits, so the thumbnail keeps the full size.
  EXPECT_EQ(thumbnail_of(item).size(), (media::Size{64, 48}));
}

TEST_F(ImportImageTest, TheSameBytesAgainAreADuplicateAndWriteNothing) {
  const Bytes png = png_picture(30, 20);
  ASSERT_TRUE(import(png).ok());
  // A different title and source do not matter: the same bytes are a duplicate, and the first
  // save's empty title stays.
  ASSERT_TRUE(import(png, {"png", "Another title", "https://elsewhere", std::nullopt}).ok());
  ASSERT_EQ(result.added.size(), 1u);
  EXPECT_EQ(result.duplicates, std::vector<std::string>{result.added[0].id});
  EXPECT_EQ(stored_rows(*lib.state).size(), 1u);
  EXPECT_EQ(stored_rows(*lib.state)[0].title, "");  // the duplicate's title is dropped
  EXPECT_EQ(folder_names(originals()).size(), 1u);

  // The same picture encoded again is other bytes: a new save.
  ASSERT_TRUE(import(png_picture(30, 20, 1)).ok());
  EXPECT_EQ(result.added.size(), 2u);
}

TEST_F(ImportImageTest, ATrashedDuplicateComesBackAndIsFiledIntoTheCollection) {
  const Bytes jpeg = jpeg_picture(20, 20);
  // A row inserted with the bytes' hash and a deleted_at stands for a save already in the trash.
  const std::string trashed = lib.insert_item({.hash = content_hash(jpeg), .deleted_at = 5});
  const std::int64_t col = make_collection(*lib.state, "Trips");

  ASSERT_TRUE(import(jpeg, {"jpg", "", "", col}).ok());
  EXPECT_EQ(result.duplicates, std::vector<std::string>{trashed});
  EXPECT_TRUE(result.added.empty());
  // Importing the duplicate clears deleted_at, bringing the save back, and files it into the
  // collection.
  EXPECT_FALSE(stored_rows(*lib.state)[0].deleted_at.has_value());
  const auto first_added_at = membership(*lib.state, col, trashed);
  ASSERT_TRUE(first_added_at.has_value());

  // Already in the collection: it keeps its earlier added_at.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  ASSERT_TRUE(import(jpeg, {"jpg", "", "", col}).ok());
  // `result` accumulates, so the second duplicate report names the same id again.
  EXPECT_EQ(result.duplicates, (std::vector<std::string>{trashed, trashed}));
  EXPECT_EQ(membership(*lib.state, col, trashed), first_added_at);
}

// Bringing the save back and filing it are one change: a run ended between
// the two never leaves it back in the gallery but missing from the collection
// it was dropped on.
TEST_F(ImportImageTest, ATrashedDuplicateCutShortComesBackFiledOrStaysInTheTrash) {
  const Bytes jpeg = jpeg_picture(20, 20);
  const std::string trashed = lib.insert_item({.hash = content_hash(jpeg), .deleted_at = 5});
  const std::int64_t col = make_collection(*lib.state, "Trips");
  // The first lambda puts the library back to trashed and unfiled, the second runs the import and
  // reports "done" or the error text, and the third checks that restored and filed agree.
  cut_short_at_each_write(
      lib.library_dir(),
      [&] {
        auto db = lock_db(*lib.state);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->conn().exec("UPDATE items SET deleted_at = 5; DELETE FROM collection_items").ok());
      },
      [&] {
        Status done = import(jpeg, {"jpg", "", "", col});
        return done.ok() ? std::string("done") : done.error().text;
      },
      [&] {
        const bool back = !stored_rows(*lib.state)[0].deleted_at.has_value();
        const bool filed = membership(*lib.state, col, trashed).has_value();
        EXPECT_EQ(back, filed) << "back in the gallery " << back << ", in the collection " << filed;
      });

}

// A collection deleted while its import ran (a slow download, a long batch)
// no longer fails the picture on the collection's foreign key: the save is
// kept in the gallery, in no collection, and the result says the collection
// is gone so the page can tell the user.
TEST_F(ImportImageTest, APictureForACollectionDeletedMeanwhileIsKeptInTheGallery) {
  const Bytes jpeg = jpeg_picture(20, 20);
  struct Case {
    const char* what;
    std::optional<std::int64_t> deleted_at;  // a save with these bytes already: live or trashed; none: a new save
  } cases[] = {{"a new picture", std::nullopt}, {"a live duplicate", std::nullopt}, {"a trashed duplicate", 5}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each round starts with no saves; rounds after the first insert a save with the same hash,
    // live or trashed as the case says.
    ASSERT_TRUE(lock_db(*lib.state)->conn().exec("DELETE FROM items").ok());
    std::string existing;
    if (i > 0) existing = lib.insert_item({.hash = content_hash(jpeg), .deleted_at = c.deleted_at});
    const std::int64_t col = make_collection(*lib.state, "Trips " + std::to_string(i));
    // The collection exists at creation and is deleted before the import, so its id names a
    // collection that is gone.
    ASSERT_TRUE(lock_db(*lib.state)->conn().exec(("DELETE FROM collections WHERE id = " + std::to_string(col)).c_str()).ok());

    // Reset so collection_deleted and the lists reflect only this round.
    result = {};
    const Status done = import(jpeg, {"jpg", "", "", col});
    ASSERT_TRUE(done.ok()) << done.error().text;
    EXPECT_TRUE(result.collection_deleted);
    EXPECT_TRUE(result.failed.empty());
    const auto rows = stored_rows(*lib.state);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].deleted_at.has_value()) << "the save is in the gallery";
    EXPECT_FALSE(membership(*lib.state, col, rows[0].id).has_value());
    if (existing.empty()) {
      ASSERT_EQ(result.added.size(), 1u);
      EXPECT_FALSE(result.added[0].sorted);
      EXPECT_EQ(folder_names(originals()), std::vector<std::string>{rows[0].id + ".jpg"});
    } else {
      EXPECT_EQ(result.duplicates, std::vector<std::string>{existing});
    }
  }

  // Into a collection that is there, nothing is said.
  const std::int64_t kept = make_collection(*lib.state, "Kept");
  result = {};
  // Control case: with the collection present the flag stays false and the save is linked.
  ASSERT_TRUE(import(png_picture(12, 12, 3), {"png", "", "", kept}).ok());
  EXPECT_FALSE(result.collection_deleted);
  ASSERT_EQ(result.added.size(), 1u);
  EXPECT_TRUE(membership(*lib.state, kept, result.added[0].id).has_value());
}

TEST_F(ImportImageTest, ALiveSaveIsPreferredToATrashedOneWithTheSameHash) {
  const Bytes jpeg = jpeg_picture(20, 20);
  const std::string trashed = lib.insert_item({.hash = content_hash(jpeg), .deleted_at = 5});
  const std::string live = lib.insert_item({.hash = content_hash(jpeg)});
  ASSERT_TRUE(import(jpeg).ok());
  // With a live and a trashed save sharing the hash, the live one is reported and the trashed one
  // keeps its deleted_at of 5.
  EXPECT_EQ(result.duplicates, std::vector<std::string>{live});
  for (const auto& row : stored_rows(*lib.state)) {
    if (row.id == trashed) {
      EXPECT_EQ(row.deleted_at, 5);
    }
  }
}

TEST_F(ImportImageTest, EachFormatIsStoredAsReceivedWithTheRightThumbnailKind) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* claimed;
    const char* ext;
    const char* thumb_ext;
  };
  // The extension follows the claim, normalised ("jpeg" to jpg, "TIF" to tiff), and falls back to
  // png for an empty or "heic" claim even over JPEG bytes; the original is stored byte for byte.
  // Thumbnails stay PNG only where some alpha is below 250: 249 gives png, 250 everywhere gives
  // jpg.
  const Case cases[] = {
      {"jpeg", jpeg_picture(50, 40, 1), "jpeg", "jpg", "jpg"},
      {"png", png_picture(50, 40, 2), "PNG", "png", "jpg"},
      {"png alpha 249", png_with_alpha(50, 40, 255, 249), "png", "png", "png"},
      {"png alpha 250", png_with_alpha(50, 40, 250, 250), "png", "png", "jpg"},
      {"gif", encoded_as(".gif", 50, 40, 3), "gif", "gif", "jpg"},
      {"webp", encoded_as(".webp", 50, 40, 4), "webp", "webp", "jpg"},
      {"tiff", encoded_as(".tif", 50, 40, 5), "TIF", "tiff", "jpg"},
      {"bmp", bmp_picture(50, 40), "bmp", "bmp", "jpg"},
      {"heic claimed", jpeg_picture(50, 40, 6), "heic", "png", "jpg"},  // the claim names the file only
      {"no claim", png_picture(50, 40, 7), "", "png", "jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Item item = import_new(c.bytes, c.claimed);
    EXPECT_EQ(item.ext, c.ext);
    EXPECT_EQ(item.thumb_ext, c.thumb_ext);
    EXPECT_EQ(item.width, 50);
    EXPECT_EQ(item.height, 40);
    EXPECT_EQ(read_file(originals() / (item.id + "." + c.ext)), c.bytes);
    EXPECT_EQ(thumbnail_of(item).size(), (media::Size{50, 40}));
  }
}

// Bytes from a paste or a drag, whatever they are claimed to be, are converted
// as the same file is on import from disk, and so are the same save.
TEST_F(ImportImageTest, HeifBytesAreConvertedAsTheFileIs) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* claimed;
    std::int64_t w, h;
  };
  const Case cases[] = {
      {"heic pasted", heif_picture(64, 48), "heic", 64, 48},
      {"avif without a claim", heif_picture(40, 30, /*avif=*/true), "", 40, 30},
      {"heic claimed png", heif_picture(36, 20), "png", 36, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Item item = import_new(c.bytes, c.claimed);
    // HEIF bytes are converted to JPEG whatever the claim, and size_bytes is the size of the
    // converted file.
    EXPECT_EQ(item.ext, "jpg");
    EXPECT_EQ(item.width, c.w);
    EXPECT_EQ(item.height, c.h);
    const Bytes stored = read_file(originals() / (item.id + ".jpg"));
    ASSERT_GE(stored.size(), 2u);
    // 0xFF 0xD8 is the start-of-image marker that opens every JPEG.
    EXPECT_EQ(stored[0], 0xFF);
    EXPECT_EQ(stored[1], 0xD8);
    EXPECT_EQ(std::int64_t(stored.size()), item.size_bytes);

    const std::string file = (lib.root() / (std::string(c.name) + ".heic")).string();
    write_file(file, c.bytes);
    // The same bytes read from a file are recognised as the pasted save, so both ways of importing
    // arrive at the same save.
    ImportResult from_disk = import_files(*lib.state, nullptr, {file}, std::nullopt);
    EXPECT_EQ(from_disk.duplicates, std::vector<std::string>{item.id});
    EXPECT_TRUE(from_disk.added.empty());
  }
}

TEST_F(ImportImageTest, ThumbnailsKeepUpTo720PixelsWidthAnd5760Height) {
  struct Case {
    std::uint32_t w, h;
    media::Size thumb;
  } cases[] = {
      {720, 30, {720, 30}},
      {721, 30, {720, 30}},
      {800, 20000, {230, 5760}},
      {40, 9000, {40, 9000}},  // narrow pictures keep their full height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ImportResult one;
    ASSERT_TRUE(import_image(*lib.state, png_picture(c.w, c.h), {"png", "", "", std::nullopt}, one).ok());
    ASSERT_EQ(one.added.size(), 1u);
    EXPECT_EQ(one.added[0].width, c.w);
    EXPECT_EQ(one.added[0].height, c.h);
    EXPECT_EQ(thumbnail_of(one.added[0]).size(), c.thumb);
  }
  // A large JPEG is recorded at its full size whatever its thumbnail is made from.
  ImportResult photo;
  ASSERT_TRUE(import_image(*lib.state, jpeg_picture(3001, 2000), {"jpg", "", "", std::nullopt}, photo).ok());
  ASSERT_EQ(photo.added.size(), 1u);
  EXPECT_EQ(photo.added[0].width, 3001);
  EXPECT_EQ(photo.added[0].height, 2000);
  // 720/3001 of 2000 rows is about 479.8, rounded to 480.
  EXPECT_EQ(thumbnail_of(photo.added[0]).size(), (media::Size{720, 480}));
}

TEST_F(ImportImageTest, ATallNarrowPictureBeyondJpegLimitsFailsAndLeavesNothing) {
  // 70000 rows exceed 65535, the largest height a JPEG can code, and an opaque PNG gets a JPEG
  // thumbnail, so the import fails.
  auto done = import(png_picture(4, 70000));
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().text.find("format"), std::string::npos) << done.error().text;
  expect_library_empty();
}

TEST_F(ImportImageTest, AnExifQuarterTurnIsAppliedToSizeAndThumbnailButNotToTheOriginal) {
  const Bytes jpeg = jpeg_with_orientation(60, 20, 6);
  ASSERT_TRUE(import(jpeg, {"jpg", "", "", std::nullopt}).ok());
  const Item& item = result.added.at(0);
  // Orientation 6 is a quarter turn, so the 60×20 coded picture is recorded as 20×60.
  EXPECT_EQ(item.width, 20);
  EXPECT_EQ(item.height, 60);
  EXPECT_EQ(thumbnail_of(item).size(), (media::Size{20, 60}));
  EXPECT_EQ(read_file(originals() / (item.id + ".jpg")), jpeg);
}

TEST_F(ImportImageTest, MachineMadeTitlesAreStoredEmpty) {
  // A timestamp-like title is stored empty while a camera-style name is kept; both land in the
  // accumulated `result`.
  ASSERT_TRUE(import(png_picture(10, 10, 1), {"png", "20230815-141502", "", std::nullopt}).ok());
  ASSERT_TRUE(import(png_picture(10, 10, 2), {"png", "IMG_1234", "", std::nullopt}).ok());
  ASSERT_EQ(result.added.size(), 2u);
  EXPECT_EQ(result.added[0].title, "");
  EXPECT_EQ(result.added[1].title, "IMG_1234");
}

TEST_F(ImportImageTest, FailuresLeaveNothingBehind) {
  // Not a picture.
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!'};
  auto not_picture = import(text);
  ASSERT_FALSE(not_picture.ok());
  EXPECT_EQ(not_picture.error().text, "The image format could not be determined");
  expect_library_empty();

  // A picture cut short (a download stopped at its limit, a half-copied file)
  // fails instead of being stored with a grey lower part.
  for (Bytes whole : {jpeg_picture(200, 150, 4), png_picture(200, 150, 4)}) {
    // Keeps two thirds of the bytes, so the header is intact and only the decode of the pixel data
    // fails.
    whole.resize(whole.size() * 2 / 3);
    auto cut = import(whole);
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().text.find("decode"), std::string::npos) << cut.error().text;
  }
  expect_library_empty();

  // A filing into the collection that fails (a statement refused): the row,
  // the link and the files go together.
  const std::int64_t col = make_collection(*lib.state, "Refusing");
  // The trigger aborts every insert into collection_items with the message "refused".
  ASSERT_TRUE(lock_db(*lib.state)
                  ->conn()
                  .exec("CREATE TRIGGER refuse_link BEFORE INSERT ON collection_items "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  auto refused = import(png_picture(10, 10), {"png", "", "", col});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "refused");
  expect_library_empty();
  // Nothing is added to the result when the filing fails, so items reach `added` only after the
  // whole import has succeeded.
  EXPECT_TRUE(result.added.empty());
}

TEST_F(ImportImageTest, AFailedFileWriteRemovesWhatWasWritten) {
  // The thumbnail folder replaced by a plain file: the original, already
  // written, is removed again.
  fs::remove_all(thumbs());
  // A plain file where the thumbnail folder should be makes the thumbnail write fail after the
  // original was written.
  write_file(thumbs(), {1});
  auto done = import(png_picture(10, 10));
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().text, "Not a directory (os error 20)");
  EXPECT_TRUE(stored_rows(*lib.state).empty());
  EXPECT_EQ(folder_names(originals()), std::vector<std::string>{});
}

TEST_F(ImportImageTest, OverlappingImportsOfTheSameBytesMakeOneSave) {
  for (int round = 0; round < 8; ++round) {
    const Bytes png = png_picture(300, 200, round);
    std::vector<ImportResult> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
      threads.emplace_back([&, png] {
        ASSERT_TRUE(import_image(*lib.state, png, {"png", "", "", std::nullopt}, r).ok());
      });
    for (auto& t : threads) t.join();
    std::size_t added = 0, duplicates = 0;
    for (const auto& r : results) added += r.added.size(), duplicates += r.duplicates.size();
    // Per round exactly one of the four imports makes the save and the other three report it as a
    // duplicate.
    EXPECT_EQ(added, 1u);
    EXPECT_EQ(duplicates, 3u);
  }
  // Eight rounds with distinct seeds give eight saves, each with one original and one thumbnail.
  EXPECT_EQ(stored_rows(*lib.state).size(), 8u);
  EXPECT_EQ(folder_names(originals()).size(), 8u);
  EXPECT_EQ(folder_names(thumbs()).size(), 8u);
}

// Every row has its two files in its own library, and no file lacks a row.
void expect_rows_match_files(const fs::path& library_dir) {
  std::vector<std::string> want_originals, want_thumbs;
  for (const auto& row : stored_rows_at(library_dir)) {
    want_originals.push_back(row.id + "." + row.ext);
    want_thumbs.push_back(row.id + "." + row.thumb_ext);
  }
  // Both lists are sorted before they are compared with the folder listings.
  std::sort(want_originals.begin(), want_originals.end());
  std::sort(want_thumbs.begin(), want_thumbs.end());
  EXPECT_EQ(folder_names(library_dir / "originals"), want_originals) << library_dir;
  EXPECT_EQ(folder_names(library_dir / "thumbs"), want_thumbs) << library_dir;
}

TEST_F(ImportImageTest, AWorkspaceSwitchDuringAnImportNeverSplitsRowsFromFiles) {
  const fs::path first = lib.library_dir();
  const fs::path second = lib.root() / "second";
  ASSERT_TRUE(create_library_dirs(second).ok());

  std::atomic<bool> stop{false};
  // Swaps the open database between the two libraries every 60 ms under the db lock; it stops
  // quietly if opening or locking fails.
  std::thread switcher([&] {
    bool at_second = false;
    while (!stop) {
      const fs::path to = at_second ? first : second;
      auto conn = open_library_database(to);
      if (!conn.ok()) return;
      {
        auto db = lock_db(*lib.state);
        if (!db.ok()) return;
        db->replace(std::move(conn).value(), to);
      }
      at_second = !at_second;
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  });
  std::size_t switched = 0;
  for (int i = 0; i < 40; ++i) {
    // Each import either completes or fails with WORKSPACE_SWITCHED_TEXT; the count of each kind
    // is added up below.
    auto done = import(png_picture(900, 600, i));
    if (!done.ok()) {
      EXPECT_EQ(done.error().text, WORKSPACE_SWITCHED_TEXT);
      ++switched;
    }
  }
  stop = true;
  switcher.join();
  // Records how many imports hit a switch, since the count varies from run to run.
  RecordProperty("switched", static_cast<int>(switched));
  // Every import is accounted for: added plus switched makes all 40.
  EXPECT_EQ(result.added.size() + switched, 40u);
  expect_rows_match_files(first);
  expect_rows_match_files(second);
}

}  // namespace
}  // namespace zelvo::testing
