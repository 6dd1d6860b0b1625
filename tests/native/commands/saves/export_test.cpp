/*
 * Drives the export_items, save_text_file, open_url, open_item, reveal_item, copy_text and
 * copy_image commands through the SavesTest fixture, checking the files, dialogs, opener calls and
 * clipboard contents they leave. ExportTest gives each test an empty out folder, and its helpers
 * queue the dialog answer a command takes before running it. save_page_here and export_here build
 * a CommandContext by hand and call the handler from the command table on the current thread. This
 * lets them run inside in_child's forked process, and they return plain strings that the tests
 * compare. Failures that need a file size limit or another user are produced in that child.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "media/encode.h"
#include "media/fixtures.h"
#include "saves_fixture.h"
#include "support/child_process.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file through its stream buffer in binary mode, so the bytes come back exactly as
// stored.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives bare file names, not paths, in a sorted set, so checks do not depend on directory order.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Any command that shows a dialog takes the next queued answer from dialogs.answers. With none
// queued it acts as cancelled. The helpers therefore push the answer first and then call.
class ExportTest : public SavesTest {
 protected:
  void SetUp() override {
    SavesTest::SetUp();
    out = lib.root() / "out";
    fs::create_directories(out);
  }
  // Saves a row with this title and extension and writes its original as id.ext, the name the
  // commands look the original up by.
  std::string save_file(const std::string& title, const std::string& bytes = "bytes", const std::string& ext = "jpg") {
    ItemRow r;
    r.title = title;
    r.ext = ext;
    std::string id = save(r);
    lib.write_original(id + "." + ext, bytes);
    return id;
  }
  // Queues out as the chosen folder and then exports. Each call shows the dialog once, so each
  // call needs its own queued answer.
  Answer export_to_out(const std::vector<std::string>& ids) {
    dialogs.answers.push_back(out);
    return call("export_items", {{"ids", ids}});
  }
  // Saves `contents` as a web page at `target` on this thread, as a forked
  // child must (in_child): the error text, or "saved".
  std::string save_page_here(const fs::path& target, const std::string& contents) {
    // The target is queued as the file chosen in the Save dialog that save_text_file shows.
    dialogs.answers.push_back(target);
    Call c{"save_text_file", {{"name", target.filename().string()}, {"contents", contents}}};
    // This context carries nullptr where export_here passes lib.state.
    CommandContext ctx{c, Args(c.cmd, c.args, false), nullptr, lib.services};
    Answer a = table.find(c.cmd)->handler(ctx);
    // Success and failure are flattened into one string so a caller can compare either with
    // EXPECT_EQ.
    return a.ok() ? "saved" : a.error().text;
  }
  // Exports `id` into `out` on this thread, as a forked child must (in_child):
  // the error text, or "exported".
  std::string export_here(const std::string& id) {
    dialogs.answers.push_back(out);
    Call c{"export_items", {{"ids", {id}}}};
    // Export needs lib.state to find the save's row; an id that has no row fails with "item not
    // found".
    CommandContext ctx{c, Args(c.cmd, c.args, false), lib.state, lib.services};
    Answer a = table.find(c.cmd)->handler(ctx);
    return a.ok() ? "exported" : a.error().text;
  }
  // The export folder, made empty in SetUp for each test.
  fs::path out;
};

// Two saves titled Sunset clash, so the second becomes "Sunset 2". The untitled PNG falls back to
// "image" with its own extension.
TEST_F(ExportTest, NamesFromTitlesWithNumbersOnClashes) {
  std::string a = save_file("Sunset", "first");
  std::string b = save_file("Sunset", "second");
  std::string c = save_file("", "third", "png");
  auto answer = export_to_out({a, b, c});
  ASSERT_TRUE(answer.ok()) << answer.error().text;
  EXPECT_EQ(*answer, 3);
  EXPECT_EQ(names_in(out), (std::set<std::string>{"Sunset.jpg", "Sunset 2.jpg", "image.png"}));
  EXPECT_EQ(read_file(out / "Sunset.jpg"), "first");
  EXPECT_EQ(read_file(out / "Sunset 2.jpg"), "second");
  // All three ids go out through one folder dialog, not one dialog per item.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "folder");
  EXPECT_EQ(dialogs.shown[0].title, "Export to folder");

  // A second export into the same folder goes on numbering.
  EXPECT_EQ(*export_to_out({a}), 1);
  // Sunset.jpg and Sunset 2.jpg already exist, so the next free number is 3.
  EXPECT_TRUE(fs::exists(out / "Sunset 3.jpg"));
}

TEST_F(ExportTest, UnsafeCharactersAndLongTitles) {
  std::string slash = save_file("a/b:c");
  std::string cjk;
  for (int k = 0; k < 200; ++k) cjk += "\xe7\x8c\xab";  // 600 bytes of one CJK character
  std::string long_title = save_file(cjk);
  // The long title is exported twice, so its shortened name must both clash and take a number
  // while staying within 255 bytes.
  ASSERT_TRUE(export_to_out({slash, long_title, long_title}).ok());
  auto names = names_in(out);
  // The slash and the colon each become a dash.
  EXPECT_TRUE(names.count("a-b-c.jpg"));
  // Three files, so the second export of the long title did not overwrite the first.
  EXPECT_EQ(names.size(), 3u);
  for (const auto& n : names) EXPECT_LE(n.size(), 255u) << n;
}

// A dangling link at Sunset.jpg counts as taken: the copy neither follows it into outside.jpg nor
// replaces it. The plain file at Sunset 2.jpg is skipped as well, so the copy lands at Sunset
// 3.jpg.
TEST_F(ExportTest, NeverWritesThroughALinkOrOverAFile) {
  std::string id = save_file("Sunset", "new");
  fs::path outside = lib.root() / "outside.jpg";
  fs::create_symlink(outside, out / "Sunset.jpg");  // dangling
  { std::ofstream(out / "Sunset 2.jpg") << "keep me"; }
  ASSERT_TRUE(export_to_out({id}).ok());
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(read_file(out / "Sunset 2.jpg"), "keep me");
  EXPECT_EQ(read_file(out / "Sunset 3.jpg"), "new");
}

TEST_F(ExportTest, StopsAtTheFirstFailure) {
  std::string a = save_file("one");
  // Items go out in order: the first a is written, "ghost" fails, and the third id is never
  // reached. That leaves one.jpg alone instead of one.jpg and "one 2.jpg".
  auto answer = export_to_out({a, "ghost", a});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, "item not found");
  EXPECT_EQ(names_in(out), (std::set<std::string>{"one.jpg"}));

  ItemRow r;
  r.title = "no file";
  // A row saved without writing its original fails only when the file is opened. The OS error text
  // and its errno number pass through unchanged.
  std::string missing = save(r);
  answer = export_to_out({missing});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, "No such file or directory (os error 2)");
}

// A copy cut short never leaves a file under a name of its own: killed
// part-way (as by a close, a crash or a log-out), at most a hidden temporary
// file stays; a copy that fails removes its own. The next export of the save
// takes the save's name, whole.
TEST_F(ExportTest, ACopyCutShortLeavesNoFileUnderTheSavesName) {
  // 256 KiB, four times the 64 KiB file size limit given to the child, so the copy is cut off well
  // before its end.
  const std::string bytes(256 * 1024, 'h');
  const std::string id = save_file("Holiday", bytes, "tiff");
  struct Case {
    const char* what;
    bool killed;
    const char* ended;
  } cases[] = {
      {"killed part-way", true, "the child ended with status 25"},
      {"a write that fails", false, "File too large (os error 27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the export in a forked child under the size limit. killed_at_limit decides whether
    // crossing the limit ends the child or only makes the write fail.
    const std::string ended =
        in_child({.file_size_limit = 64 * 1024, .killed_at_limit = c.killed}, [&] { return export_here(id); });
    EXPECT_EQ(ended, c.ended);
    const auto left = names_in(out);
    // Anything left behind must be a hidden name ending in ".tmp", never a partial Holiday.tiff.
    for (const auto& name : left) {
      EXPECT_EQ(name.front(), '.') << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    }
    // Only the killed child leaves a temporary file; a failed write removes its own.
    EXPECT_EQ(left.size(), c.killed ? 1u : 0u);
    // Run here without the limit, the export must still take the plain name Holiday.tiff, so a
    // leftover temporary file does not push it to a numbered name.
    EXPECT_EQ(export_here(id), "exported");
    // Compared with == instead of EXPECT_EQ so a failure prints only the size, not 256 KiB of
    // text.
    EXPECT_TRUE(read_file(out / "Holiday.tiff") == bytes) << fs::file_size(out / "Holiday.tiff") << " bytes";
    // Emptied so the next case starts from a bare folder again.
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

TEST_F(ExportTest, CancelledOrEmptyExportsWriteNothing) {
  std::string a = save_file("one");
  // Three ways to export nothing: a null answer, no queued answer at all, and a folder chosen for
  // an empty id list. Each one answers 0.
  dialogs.answers.push_back(std::nullopt);
  EXPECT_EQ(ok("export_items", {{"ids", {a}}}), 0);
  EXPECT_EQ(ok("export_items", {{"ids", Json::array()}}), 0);  // no answer queued: cancelled
  EXPECT_EQ(*export_to_out({}), 0);
  // The dialog was shown for every call, including the one with no ids.
  EXPECT_EQ(dialogs.shown.size(), 3u);
  EXPECT_TRUE(names_in(out).empty());
}

TEST_F(ExportTest, SaveTextFile) {
  dialogs.answers.push_back(std::nullopt);
  // A cancelled save answers false rather than an error. The dialog offers the given name with a
  // single html filter.
  EXPECT_EQ(ok("save_text_file", {{"name", "Board.html"}, {"contents", "<p>x</p>"}}), false);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, "Save");
  EXPECT_EQ(dialogs.shown[0].suggested, "Board.html");
  EXPECT_EQ(dialogs.shown[0].filter.name, "Web page");
  EXPECT_EQ(dialogs.shown[0].filter.extensions, std::vector<std::string>{"html"});

  fs::path target = out / "Board.html";
  { std::ofstream(target) << "an older and much longer file"; }
  // The target holds a longer file, so reading back exactly "<p>x</p>" shows it was replaced whole
  // and not overwritten in place with its old tail left.
  dialogs.answers.push_back(target);
  EXPECT_EQ(ok("save_text_file", {{"name", "Board.html"}, {"contents", "<p>x</p>"}}), true);
  EXPECT_EQ(read_file(target), "<p>x</p>");

  // A folder that does not exist gives the OS error instead of false.
  dialogs.answers.push_back(out / "no-such-folder" / "x.html");
  EXPECT_EQ(failure("save_text_file", {{"name", "x.html"}, {"contents", ""}}),
            "No such file or directory (os error 2)");
}

TEST_F(ExportTest, AWebPageThatFailsPartWayLeavesTheEarlierFileWhole) {
  const fs::path target = out / "Board.html";
  const std::string earlier = "<p>the earlier good export</p>";
  { std::ofstream(target) << earlier; }
  // The disk fills after 8 bytes of the new page.
  const std::string text = in_child({.file_size_limit = 8}, [&] {
    // The 8-byte limit is far below the 64 KiB page, so the write fails part-way.
    return save_page_here(target, std::string(64 * 1024, 'x'));
  });
  EXPECT_EQ(text, "File too large (os error 27)");
  // The earlier file must be untouched, and no temporary file may be left next to it.
  EXPECT_EQ(read_file(target), earlier);
  EXPECT_EQ(names_in(out), std::set<std::string>{"Board.html"});

  // A folder that lets the file be written but nothing be made beside it.
  fs::permissions(lib.root(), fs::perms::owner_all | fs::perms::others_exec);
  // out gives others no write bit while Board.html does. The nobody user in the child can
  // therefore open the file but cannot create anything beside it.
  fs::permissions(out, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                              fs::perms::others_write);
  // The save refuses instead of writing into the file in place, even though that write alone was
  // allowed, so the earlier contents survive.
  EXPECT_EQ(in_child({.as_nobody = true}, [&] { return save_page_here(target, "<p>new</p>"); }),
            "Permission denied (os error 13)");
  EXPECT_EQ(read_file(target), earlier);
  EXPECT_EQ(names_in(out), std::set<std::string>{"Board.html"});
}

TEST_F(ExportTest, AWebPageKeepsTheModeOfTheFileItReplacesAndFollowsALink) {
  // A umask of 022 fixes the mode a fresh file gets at 0666 & ~022 = 0644. The old mask is
  // restored at the end.
  const mode_t was = ::umask(022);
  const fs::path fresh = out / "New.html";
  EXPECT_EQ(save_page_here(fresh, "<p>new</p>"), "saved");
  EXPECT_EQ(fs::status(fresh).permissions(), static_cast<fs::perms>(0644));

  const fs::path kept = out / "Kept.html";
  { std::ofstream(kept) << "old"; }
  fs::permissions(kept, static_cast<fs::perms>(0640));
  // Replacing an existing file keeps its 0640 mode instead of taking the umask's 0644.
  EXPECT_EQ(save_page_here(kept, "<p>kept</p>"), "saved");
  EXPECT_EQ(fs::status(kept).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(read_file(kept), "<p>kept</p>");

  // A link chosen as the target: the file it points to is replaced, the link stays.
  const fs::path elsewhere = lib.root() / "elsewhere";
  fs::create_directories(elsewhere);
  { std::ofstream(elsewhere / "Real.html") << "old"; }
  fs::create_symlink(elsewhere / "Real.html", out / "Link.html");
  // The save writes to the file the link points at. Only Real.html is in elsewhere afterwards, so
  // no temporary file is left there.
  EXPECT_EQ(save_page_here(out / "Link.html", "<p>through</p>"), "saved");
  EXPECT_TRUE(fs::is_symlink(out / "Link.html"));
  EXPECT_EQ(read_file(elsewhere / "Real.html"), "<p>through</p>");
  EXPECT_EQ(names_in(elsewhere), std::set<std::string>{"Real.html"});
  EXPECT_EQ(names_in(out), (std::set<std::string>{"Kept.html", "Link.html", "New.html"}));
  ::umask(was);
}

TEST_F(ExportTest, OpenUrlAcceptsOnlyWebLinks) {
  struct Case {
    std::string url;
    bool opened;
  } cases[] = {
      {"https://example.test/a", true}, {"http://example.test", true},   {"HTTPS://example.test", false},
      {" https://example.test", false}, {"mailto:a@b.test", false},      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},   {"https:", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case so a check sees only the calls that case made.
    opener.calls.clear();
    auto a = call("open_url", {{"url", c.url}});
    if (c.opened) {
      EXPECT_TRUE(a.ok()) << c.url;
      // An accepted link reaches the opener once, recorded as "uri:" plus the unchanged text.
      EXPECT_EQ(opener.calls, std::vector<std::string>{"uri:" + c.url});
    } else {
      ASSERT_FALSE(a.ok()) << c.url;
      EXPECT_EQ(a.error().text, "only web links can be opened");
      EXPECT_TRUE(opener.calls.empty());
    }
  }
}

TEST_F(ExportTest, OpenAndRevealTheOriginal) {
  std::string id = save_file("x", "b", "png");
  ok("open_item", {{"id", id}});
  ok("reveal_item", {{"id", id}});
  fs::path path = lib.library_dir() / "originals" / (id + ".png");
  // Both commands resolve to the original at originals/id.ext in the library folder. The opener
  // records them in call order.
  EXPECT_EQ(opener.calls, (std::vector<std::string>{"path:" + path.string(), "reveal:" + path.string()}));
  EXPECT_EQ(failure("open_item", {{"id", "ghost"}}), "item not found");
  EXPECT_EQ(failure("reveal_item", {{"id", "ghost"}}), "item not found");
}

TEST_F(ExportTest, CopyText) {
  // Copying empty text is allowed and answers null.
  EXPECT_TRUE(ok("copy_text", {{"text", ""}}).is_null());
  EXPECT_EQ(clipboard.text, "");
  ok("copy_text", {{"text", "hello"}});
  EXPECT_EQ(clipboard.text, "hello");
  // With the clipboard set to fail, the ClipboardOccupied kind comes back as its fixed message.
  clipboard.fail_with = ClipboardError{ClipboardErrorKind::ClipboardOccupied, {}};
  EXPECT_EQ(failure("copy_text", {{"text", "x"}}),
            "The native clipboard is not accessible due to being held by another party.");
}

TEST_F(ExportTest, CopyImageOfATrashedSave) {
  media::PixelBuffer px{2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 128}};
  auto png = media::encode_png_rgba(px);
  ASSERT_TRUE(png.ok()) << png.error().text;
  std::string id = save_file("red", std::string(png->begin(), png->end()), "png");
  // Trashing does not stop copy_image: the original is still read, decoded and put on the
  // clipboard as RGBA.
  ok("trash_items", {{"ids", {id}}});
  ASSERT_TRUE(ok("copy_image", {{"id", id}}).is_null());
  ASSERT_TRUE(clipboard.image.has_value());
  EXPECT_EQ(clipboard.image->width, 2u);
  EXPECT_EQ(clipboard.image->height, 1u);
  // The second pixel's alpha of 128 comes back unchanged, so transparency is kept.
  EXPECT_EQ(clipboard.image->pixels, px.data);

  std::string broken = save_file("broken", "not a picture", "png");
  std::string text = failure("copy_image", {{"id", broken}});
  // The decode error's exact text is not fixed, so either word is accepted.
  EXPECT_TRUE(text.find("format") != std::string::npos || text.find("decode") != std::string::npos) << text;
  EXPECT_EQ(failure("copy_image", {{"id", "ghost"}}), "item not found");
}

// What the program shows everywhere is what lands on the clipboard: the format
// is read from the bytes, not from the stored name, and a phone photo's
// orientation tag is applied.
TEST_F(ExportTest, CopyImageTakesThePictureAsTheProgramShowsIt) {
  const std::uint32_t w = 64, h = 32;
  const auto quads = fixtures::image(fixtures::quadrants(w, h), w, h, 3);
  // Each case stores a 64x32 quadrant picture under a wrong extension or with an orientation tag.
  // Orientation 6 swaps the sides, so that case expects 32 wide and 64 high.
  struct Case {
    const char* name;
    media::Bytes bytes;
    const char* ext;
    std::uint32_t width, height;
    fixtures::Rgb top_left, top_right;
  } cases[] = {
      {"PNG stored as jpg", fixtures::save(quads, ".png"), "jpg", w, h, {255, 0, 0}, {0, 255, 0}},
      {"WebP stored as jpg", fixtures::save(quads, ".webp[lossless]"), "jpg", w, h, {255, 0, 0}, {0, 255, 0}},
      {"JPEG stored as png", fixtures::save(quads, ".jpg[Q=95]"), "png", w, h, {255, 0, 0}, {0, 255, 0}},
      // Orientation 6: the coded picture is turned a quarter clockwise to be seen.
      {"JPEG turned by its tag", fixtures::jpeg_with_orientation(quads, 6), "jpg", h, w, {0, 0, 255}, {255, 0, 0}},
      {"JPEG mirrored by its tag", fixtures::jpeg_with_orientation(quads, 2), "jpg", w, h, {0, 255, 0}, {255, 0, 0}},
  };
  // JPEG and lossy WebP may shift each channel, so anything under 40 away counts as a match. Alpha
  // must be fully opaque.
  auto near = [](const std::vector<std::uint8_t>& px, std::size_t at, fixtures::Rgb want) {
    return std::abs(int(px[at]) - want.r) < 40 && std::abs(int(px[at + 1]) - want.g) < 40 &&
           std::abs(int(px[at + 2]) - want.b) < 40 && px[at + 3] == 255;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id = save_file(c.name, std::string(c.bytes.begin(), c.bytes.end()), c.ext);
    // Reset so a case that puts nothing on the clipboard cannot pass on the previous case's
    // picture.
    clipboard.image.reset();
    auto copied = call("copy_image", {{"id", id}});
    ASSERT_TRUE(copied.ok()) << copied.error().text;
    ASSERT_TRUE(clipboard.image.has_value());
    const auto& img = *clipboard.image;
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    // Samples row 2 at columns 2 and width-3, a little in from the edges, away from blur at the
    // quadrant borders. For a 64-wide image the right sample sits at byte 2*256 + 61*4 = 756.
    const std::size_t row = std::size_t(img.width) * 4, y = 2;
    EXPECT_TRUE(near(img.pixels, y * row + 2 * 4, c.top_left));
    EXPECT_TRUE(near(img.pixels, y * row + (img.width - 3) * 4, c.top_right));
  }
}

}  // namespace
}  // namespace zelvo::testing
