// The import commands as the page calls them: through the command table, with
// raw bodies and headers, JSON arguments, a file dialog and real events.
#include "commands/imports/import_commands.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "core/runtime.h"
#include "import_fixtures.h"
#include "library_checks.h"
#include "media/decode.h"
#include "platform/dialogs.h"
#include "support/temp_library.h"

namespace zelvo::testing {
namespace {
namespace fs = std::filesystem;

// Stands in for the platform dialogs: choose_folder and save_file always answer with an empty
// optional, while open_files records the title and filter it was asked with and returns `chosen`
// as it is, so an empty `chosen` acts as a cancelled pick.
class FakeDialogs : public platform::Dialogs {
 public:
  Result<std::optional<fs::path>> choose_folder(const std::string&) override { return std::optional<fs::path>{}; }
  Result<std::optional<fs::path>> save_file(const std::string&, const std::string&,
                                            const platform::FileFilter&) override {
    return std::optional<fs::path>{};
  }
  Result<std::vector<std::string>> open_files(const std::string& title, const platform::FileFilter& filter) override {
    seen_title = title;
    seen_filter = filter;
    return chosen;
  }
  std::vector<std::string> chosen;  // URIs, as the dialog gives them
  std::string seen_title;
  platform::FileFilter seen_filter;
};

std::string file_uri(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

// Each test gets a fresh temporary library whose services point at this fixture's runtime, event
// recorder and fake dialogs, and a command table holding only the import commands.
class ImportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration must come before any call, since call() looks commands up in this table.
    register_import_commands(table);
    lib.services.runtime = &runtime;
    lib.services.events = &events;
    lib.services.dialogs = &dialogs;
  }
  // Runs a command the way the page does and blocks until it answers; the promise is held through
  // a shared_ptr so the callback's copy keeps it alive wherever the handler answers from. When
  // invoke_handler returns false the callback is never waited on and the error comes back at once.
  Answer call(Call c) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    if (!invoke_handler(table, lib.services, std::move(c), [p](Answer a) { p->set_value(std::move(a)); }))
      return err("unknown command");
    return f.get();
  }
  // Always targets import_bytes, with null JSON arguments, `true` as the third field, the body
  // bytes copied into a string and the given headers.
  Answer raw(const Bytes& body, std::vector<std::pair<std::string, std::string>> headers) {
    Call c{"import_bytes", Json(nullptr), true, std::string(body.begin(), body.end()), std::move(headers)};
    return call(std::move(c));
  }
  // Builds a call from only a name and arguments, leaving the other fields defaulted.
  Answer json(const char* cmd, Json args) { return call(Call{cmd, std::move(args)}); }

  TempLibrary lib;
  Runtime runtime;
  RecordingEvents events;
  FakeDialogs dialogs;
  CommandTable table;
};

// Compared by whole-Json equality, so an answer carrying any extra key, such as collectionDeleted,
// would not match it.
const Json EMPTY_RESULT = Json::parse(R"({"added":[],"duplicates":[],"failed":[]})");

TEST_F(ImportCommandsTest, ImportBytesAddsAPastedPictureOnceAndThenReportsTheDuplicate) {
  const Bytes png = png_picture(32, 24);
  // The x-ext and x-title headers give the stored extension and title.
  auto first = raw(png, {{"x-ext", "png"}, {"x-title", "Pasted image"}});
  ASSERT_TRUE(first.ok()) << first.error().text;
  ASSERT_EQ((*first)["added"].size(), 1u);
  const Json& item = (*first)["added"][0];
  EXPECT_EQ(item["title"], "Pasted image");
  EXPECT_EQ(item["ext"], "png");
  EXPECT_EQ(item["width"], 32);
  // The answer's keys keep their order.
  EXPECT_EQ(first->begin().key(), "added");
  // The first two keys must come out as added then duplicates, which holds only because the Json
  // type keeps the order of insertion.
  EXPECT_EQ(std::next(first->begin()).key(), "duplicates");

  // Identical bytes a second time: the answer names the first save's id under duplicates and adds
  // nothing.
  auto again = raw(png, {{"x-ext", "png"}, {"x-title", "Pasted image"}});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)["duplicates"], Json::array({item["id"]}));
  EXPECT_TRUE((*again)["added"].empty());
}

TEST_F(ImportCommandsTest, ImportBytesHeadersFallBackWhenAbsentInvalidOrEmpty) {
  // No headers at all: the title falls back to "Pasted image" and the extension to png, even
  // though the bytes are a JPEG. Seeds 1, 2 and 3 make each picture different, so none is a
  // duplicate of another.
  auto plain = raw(jpeg_picture(10, 10, 1), {});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ((*plain)["added"][0]["title"], "Pasted image");
  EXPECT_EQ((*plain)["added"][0]["ext"], "png");  // the claim names the file; the bytes stay JPEG

  // A title holding non-ASCII bytes falls back to the default title, while a valid extension in
  // the same call is kept.
  auto non_ascii = raw(jpeg_picture(10, 10, 2), {{"x-title", "Caf\xc3\xa9"}, {"x-ext", "jpg"}});
  ASSERT_TRUE(non_ascii.ok());
  EXPECT_EQ((*non_ascii)["added"][0]["title"], "Pasted image");
  EXPECT_EQ((*non_ascii)["added"][0]["ext"], "jpg");

  // Present but empty headers split: the empty title is kept as given, but an empty extension
  // still falls back to png.
  auto empty = raw(jpeg_picture(10, 10, 3), {{"x-title", ""}, {"x-ext", ""}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ((*empty)["added"][0]["title"], "");
  EXPECT_EQ((*empty)["added"][0]["ext"], "png");
}

TEST_F(ImportCommandsTest, ImportBytesFilesIntoTheCollectionOfTheHeader) {
  {
    auto db = lock_db(*lib.state);
    ASSERT_TRUE(db.ok());
    // Inserting with an explicit id makes the header value known in advance.
    ASSERT_TRUE(db->conn().exec("INSERT INTO collections (id, name, created_at) VALUES (12, 'Twelve', 1)").ok());
  }
  struct Case {
    const char* header;
    bool filed;
  } cases[] = {{"12", true}, {"+12", true}, {"12x", false}, {"", false}};
  // Pre-incremented, so the loop uses seeds 11 to 14; seed 99 below is distinct from all of them.
  int seed = 10;
  for (const auto& c : cases) {
    auto a = raw(png_picture(10, 10, ++seed), {{"x-collection", c.header}});
    ASSERT_TRUE(a.ok());
    ASSERT_EQ((*a)["added"].size(), 1u) << c.header;
    const std::string id = (*a)["added"][0]["id"];
    // membership has a value only when the picture is linked to collection 12, and the answer's
    // sorted flag must agree with it.
    EXPECT_EQ(membership(*lib.state, 12, id).has_value(), c.filed) << c.header;
    EXPECT_EQ((*a)["added"][0]["sorted"], c.filed) << c.header;
  }
  // A collection that is not there (deleted while the picture came): the
  // picture is kept, in no collection, and the answer says the collection
  // was deleted instead of failing on its foreign key.
  auto missing = raw(png_picture(10, 10, 99), {{"x-collection", "77"}});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ((*missing)["failed"], Json::array());
  EXPECT_EQ((*missing)["collectionDeleted"], true);
  ASSERT_EQ((*missing)["added"].size(), 1u);
  EXPECT_EQ((*missing)["added"][0]["sorted"], false);
  // Five rows: four from the loop plus the picture whose collection was missing, which is kept.
  EXPECT_EQ(stored_rows(*lib.state).size(), 5u);
}

// Every file of a batch into a collection deleted meanwhile is kept.
TEST_F(ImportCommandsTest, ImportPathsIntoADeletedCollectionKeepsEveryFile) {
  // The collection is made and then every collection deleted, so `col` names no row when the
  // import runs.
  const std::int64_t col = make_collection(*lib.state, "Gone");
  ASSERT_TRUE(lock_db(*lib.state)->conn().exec("DELETE FROM collections").ok());
  for (int i = 1; i <= 3; ++i)
    write_file(lib.root() / "drop" / ("p" + std::to_string(i) + ".png"), png_picture(12, 12, i));
  // The folder path is expanded to the three files inside it.
  auto a = json("import_paths", Json{{"paths", {(lib.root() / "drop").string()}}, {"collectionId", col}});
  ASSERT_TRUE(a.ok()) << a.error().text;
  EXPECT_EQ((*a)["failed"], Json::array());
  EXPECT_EQ((*a)["added"].size(), 3u);
  EXPECT_EQ((*a)["collectionDeleted"], true);
  EXPECT_EQ(stored_rows(*lib.state).size(), 3u);
}

TEST_F(ImportCommandsTest, ImportBytesReportsFailuresWithoutAFileNameAndRefusesJsonBodies) {
  // A body that is no picture still gives an ok answer; the failure goes into failed without a
  // file-name prefix, unlike the "name: reason" entries of import_paths.
  auto junk = raw({'j', 'u', 'n', 'k', ' ', 'b', 'y', 't', 'e', 's', '.', '.', '.', '.', '.', '.'}, {});
  ASSERT_TRUE(junk.ok());
  EXPECT_EQ(*junk,
            Json::parse(R"({"added":[],"duplicates":[],"failed":["The image format could not be determined"]})"));

  // import_bytes called with JSON arguments is refused outright instead of reporting a failed
  // item.
  auto json_body = json("import_bytes", Json::object());
  ASSERT_FALSE(json_body.ok());
  EXPECT_EQ(json_body.error().text, "expected a raw image body");
}

TEST_F(ImportCommandsTest, ImportPathsImportsFoldersReportsOtherFilesAndSendsProgress) {
  write_file(lib.root() / "drop/pics/one.png", png_picture(12, 12, 1));
  write_file(lib.root() / "drop/pics/two.webp", encoded_as(".webp", 12, 12, 2));
  write_file(lib.root() / "drop/readme.txt", {'x'});
  auto a = json("import_paths",
                Json{{"paths", {(lib.root() / "drop/pics").string(), (lib.root() / "drop/readme.txt").string()}},
                     {"collectionId", nullptr}});
  ASSERT_TRUE(a.ok()) << a.error().text;
  EXPECT_EQ((*a)["added"].size(), 2u);
  // A file of an unsupported type in the list is reported by its file name alone and does not stop
  // the others.
  EXPECT_EQ((*a)["failed"], Json::array({"readme.txt: unsupported type"}));
  // Two imported files give three progress events; the counts across these tests fit one event at
  // the start of a batch plus one per file.
  EXPECT_EQ(events.events().size(), 3u);

  // An empty list still runs a batch: the answer equals EMPTY_RESULT and one progress event with
  // done 0 of total 0 is sent, unlike a cancelled pick below.
  auto empty = json("import_paths", Json{{"paths", Json::array()}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, EMPTY_RESULT);
  ASSERT_EQ(events.events().size(), 4u);
  EXPECT_EQ(events.events().back().second, Json::parse(R"({"done":0,"total":0})"));

  auto missing = json("import_paths", Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text,
            "invalid args `paths` for command `import_paths`: command import_paths missing required key paths");
  // A non-integer collectionId is rejected; rfind with position 0 checks only that the message
  // starts with the prefix.
  auto bad_collection = json("import_paths", Json{{"paths", Json::array()}, {"collectionId", 1.5}});
  ASSERT_FALSE(bad_collection.ok());
  EXPECT_EQ(bad_collection.error().text.rfind("invalid args `collectionId` for command `import_paths`: ", 0), 0u);
}

TEST_F(ImportCommandsTest, PickAndImportOpensTheImageDialogAndSendsNothingWhenCancelled) {
  // `chosen` is still empty, so the dialog reports a cancel: the answer is the empty result and no
  // progress event is sent at all.
  auto cancelled = json("pick_and_import", Json::object());
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(*cancelled, EMPTY_RESULT);
  EXPECT_TRUE(events.events().empty());
  EXPECT_EQ(dialogs.seen_title, "Import images");
  EXPECT_EQ(dialogs.seen_filter.name, "Images");
  EXPECT_EQ(dialogs.seen_filter.extensions, (std::vector<std::string>{"jpg", "jpeg", "png", "gif", "webp", "bmp", "tif",
                                                                      "tiff", "heic", "heif", "avif"}));

  const std::int64_t col = make_collection(*lib.state, "Picked");
  write_file(lib.root() / "pick/a.bmp", bmp_picture(16, 8));
  write_file(lib.root() / "pick/b.tiff", encoded_as(".tif", 16, 8, 3));
  // The dialog gives URIs, which the command must turn back into local paths before importing.
  dialogs.chosen = {file_uri(lib.root() / "pick/a.bmp"), file_uri(lib.root() / "pick/b.tiff")};
  auto picked = json("pick_and_import", Json{{"collectionId", col}});
  ASSERT_TRUE(picked.ok()) << picked.error().text;
  ASSERT_EQ((*picked)["added"].size(), 2u);
  // The title is the file name without its extension, and the extension comes from the file name
  // ("tiff"), not from how the bytes were encoded.
  EXPECT_EQ((*picked)["added"][0]["title"], "a");
  EXPECT_EQ((*picked)["added"][1]["ext"], "tiff");
  EXPECT_TRUE(membership(*lib.state, col, (*picked)["added"][1]["id"]).has_value());
  EXPECT_EQ(events.events().size(), 3u);
}

// An entry that is no file on this machine is dropped and the others are
// imported; with none left the answer is empty and no batch runs.
TEST_F(ImportCommandsTest, PickAndImportDropsChosenEntriesThatAreNoLocalFiles) {
  const fs::path dir = lib.root() / "pick-remote";
  struct Case {
    const char* what;
    std::vector<std::string> chosen;
    std::vector<std::string> added;  // titles
    std::size_t events;              // import-progress events: none without a batch
  } cases[] = {
      {"a remote entry between local ones",
       {file_uri(dir / "one.bmp"), "sftp://server.invalid/home/u/x.png", file_uri(dir / "two.bmp")},
       {"one", "two"},
       3},
      {"only remote entries", {"sftp://server.invalid/x.png", "smb://share.invalid/y.jpg"}, {}, 0},
      {"a file on another host", {"file://other.invalid" + (dir / "three.bmp").string()}, {}, 0},
      {"a file on this host by name", {"file://localhost" + (dir / "four.bmp").string()}, {"four"}, 2},
  };
  // bmp_picture takes no seed, so widths 8 to 11 are what make the four files' bytes differ.
  int size = 8;
  for (const char* name : {"one", "two", "three", "four"})
    write_file(dir / (std::string(name) + ".bmp"), bmp_picture(size++, 8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder keeps every event across cases, so each case counts only the events it added.
    const std::size_t events_before = events.events().size();
    dialogs.chosen = c.chosen;
    auto picked = json("pick_and_import", Json::object());
    ASSERT_TRUE(picked.ok()) << picked.error().text;
    std::vector<std::string> titles;
    for (const Json& item : (*picked)["added"]) titles.push_back(item["title"]);
    EXPECT_EQ(titles, c.added);
    // Dropped entries are not reported as failures; they vanish from the answer.
    EXPECT_EQ((*picked)["failed"], Json::array());
    EXPECT_EQ(events.events().size() - events_before, c.events);
  }
}

TEST_F(ImportCommandsTest, ImportsWithoutALibraryAnswerAnError) {
  // Empties the library slot, so both kinds of import must answer an error instead of touching a
  // library.
  lib.slot.set(nullptr);
  auto a = raw(png_picture(5, 5), {});
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text, NO_LIBRARY_TEXT);
  auto b = json("import_paths", Json{{"paths", Json::array()}});
  ASSERT_FALSE(b.ok());
  // Puts the state back into the slot after the checks.
  lib.slot.set(lib.state);
}

// Expects a base64 JPEG data URL, decodes it with GLib and then as an image without applying
// orientation, and returns its coded size; a missing prefix only fails the check and decoding goes
// on at the same offset, while an undecodable preview throws.
media::Size preview_size(const Json& data_url) {
  const std::string prefix = "data:image/jpeg;base64,";
  const std::string text = data_url.get<std::string>();
  // rfind with position 0 tests that the text starts with the prefix.
  EXPECT_EQ(text.rfind(prefix, 0), 0u);
  gsize len = 0;
  guchar* raw = g_base64_decode(text.c_str() + prefix.size(), &len);
  auto pic = media::decode_image(std::span<const std::uint8_t>(raw, len), media::Orientation::Ignore);
  g_free(raw);
  if (!pic.ok()) throw std::runtime_error(pic.error().text);
  return pic->size();
}

TEST_F(ImportCommandsTest, PeekImagesPreviewsTheFirstThreePathsOnly) {
  const fs::path d = lib.root() / "peek";
  write_file(d / "big.jpg", jpeg_picture(4000, 3000));
  write_file(d / "notes.txt", {'x'});
  write_file(d / "small.png", png_picture(100, 50));
  write_file(d / "more.png", png_picture(10, 10));
  auto a = json("peek_images", Json{{"paths",
                                     {(d / "big.jpg").string(), (d / "notes.txt").string(), (d / "small.png").string(),
                                      (d / "more.png").string(), (d / "more.png").string()}}});
  ASSERT_TRUE(a.ok());
  // Five paths give three entries: only the first three are previewed, and the text file keeps its
  // slot as null so positions line up with the paths.
  ASSERT_EQ(a->size(), 3u);
  // Previews here come out 240 wide keeping the ratio, scaled up or down: 4000×3000 gives 240×180
  // and 100×50 gives 240×120.
  EXPECT_EQ(preview_size((*a)[0]), (media::Size{240, 180}));
  EXPECT_TRUE((*a)[1].is_null());
  EXPECT_EQ(preview_size((*a)[2]), (media::Size{240, 120}));
}

TEST_F(ImportCommandsTest, PeekImagesGivesNullForLargeMissingOrUndecodableFilesAndShowsCodedPixels) {
  const fs::path d = lib.root() / "peek";
  write_file(d / "turned.jpg", jpeg_with_orientation(200, 100, 6));
  write_file(d / "huge.png", {0});
  // Grows the one-byte file to 90,000,000 bytes without writing data.
  ASSERT_EQ(::truncate((d / "huge.png").c_str(), 90'000'000), 0);  // sparse: never read
  write_file(d / "fake.gif", {'n', 'o', 'p', 'e'});
  // heif_picture runs an external encoder and throws when it cannot.
  write_file(d / "IMG_9.heic", heif_picture(960, 640));

  auto a = json("peek_images",
                Json{{"paths", {(d / "turned.jpg").string(), (d / "huge.png").string(), (d / "gone.png").string()}}});
  ASSERT_TRUE(a.ok());
  // Orientation 6 is not applied: the 200×100 coded pixels give 240×120.
  EXPECT_EQ(preview_size((*a)[0]), (media::Size{240, 120}));  // not turned
  EXPECT_TRUE((*a)[1].is_null());
  EXPECT_TRUE((*a)[2].is_null());

  auto b = json("peek_images", Json{{"paths", {(d / "fake.gif").string(), (d / "IMG_9.heic").string()}}});
  ASSERT_TRUE(b.ok());
  // Fewer than three paths give exactly as many entries.
  ASSERT_EQ(b->size(), 2u);
  EXPECT_TRUE((*b)[0].is_null());
  EXPECT_EQ(preview_size((*b)[1]), (media::Size{240, 160}));
}

// A dropped name that is not UTF-8 comes back from the page as its "file:" URI
// (the page's JSON cannot hold the byte): both commands turn it back into the
// path; a "file:" URI of another host names no file here.
TEST_F(ImportCommandsTest, PathsSentAsFileUrisAreTurnedBack) {
  const fs::path d = lib.root() / "bytes";
  // "\xe9" and "\xef" are single bytes that are not valid UTF-8, so these names cannot travel in
  // the page's JSON as text.
  const std::string folder = (d / "caf\xe9").string(), file = (d / "na\xefve.png").string();
  write_file(folder + "/one.png", png_picture(12, 12, 1));
  write_file(folder + "/two.jpg", jpeg_picture(14, 10, 2));
  write_file(file, png_picture(10, 10, 3));
  write_file(d / "plain.png", png_picture(9, 9, 4));
  for (const std::string& uri : {file_uri(folder), file_uri(file)})
    ASSERT_TRUE(std::all_of(uri.begin(), uri.end(), [](char c) { return (c & 0x80) == 0; })) << uri;

  auto peek = json("peek_images", Json{{"paths", {file_uri(file), "file://other.invalid" + (d / "plain.png").string()}}});
  ASSERT_TRUE(peek.ok()) << peek.error().text;
  ASSERT_EQ(peek->size(), 2u);
  // The URI is resolved back to the 10×10 PNG, previewed at 240×240; the URI naming another host
  // gives null though plain.png exists.
  EXPECT_EQ(preview_size((*peek)[0]), (media::Size{240, 240}));
  EXPECT_TRUE((*peek)[1].is_null());

  auto a = json("import_paths", Json{{"paths",
                                      {file_uri(folder), file_uri(file), (d / "plain.png").string(),
                                       "file://other.invalid" + (d / "plain.png").string()}}});
  ASSERT_TRUE(a.ok()) << a.error().text;
  // Four saves: the two files of the escaped folder, the escaped file and plain.png; the
  // other-host URI is neither imported nor listed as failed, and the last event counts only those
  // four.
  EXPECT_EQ((*a)["added"].size(), 4u) << a->dump();
  EXPECT_EQ((*a)["failed"], Json::array());
  EXPECT_EQ(events.events().back().second, Json::parse(R"({"done":4,"total":4})"));
}

}  // namespace
}  // namespace zelvo::testing
