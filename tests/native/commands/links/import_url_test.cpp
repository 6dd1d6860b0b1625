/*
 * Tests saving a picture found through a web link: import_from_link against a local
 * HttpTestServer, and the import_url command through a CommandTable. The server routes fixed
 * responses: pictures, pages carrying og:image or twitter:image meta, redirects, missing types and
 * delayed bodies. Each test checks what ImportResult holds (added items with ext, title, size and
 * source URL, duplicates, or a single failure text) and which files reached the library's
 * originals and thumbs folders. Progress callbacks are used to act in the middle of a download, by
 * switching workspace or deleting a collection. The command tests record the link-progress events
 * and the token each one carries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "commands/imports/import_batch.h"
#include "commands/imports/import_image.h"
#include "commands/links/import_url.h"
#include "commands/links/link_fixtures.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "media/decode.h"
#include "media/fixtures.h"
#include "support/temp_library.h"
#include "web/http_test_server.h"

namespace zelvo {
// Registers the import_url handler into the command fixture's table.
void register_link_commands(CommandTable& table);

namespace {

using test::HttpTestServer;
using namespace std::chrono_literals;

// An empty type leaves the Content-Type header out entirely. That differs from a header present
// with an empty value, which one test sets by hand after calling this.
HttpTestServer::Response served(std::string body, std::string type) {
  HttpTestServer::Response r;
  if (!type.empty()) r.headers = {{"Content-Type", std::move(type)}};
  r.body = std::move(body);
  return r;
}

// Counts only regular files directly in dir, not subfolders. directory_iterator throws if dir
// cannot be opened, so the folder must exist.
std::size_t files_in(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

class ImportFromLink : public ::testing::Test {
 protected:
  // Runs the import to completion on this thread with progress ignored. The default DownloadLimits
  // apply unless a test narrows the time or byte limit.
  ImportResult import(const std::string& link, web::DownloadLimits limits = {}) {
    ImportResult result;
    import_from_link(*lib.state, link, std::nullopt, result, ignore_progress, limits);
    return result;
  }
  // Both folders are counted, so one stored picture counts as 2: its original plus its thumbnail.
  std::size_t stored_files() const {
    return files_in(lib.library_dir() / "originals") + files_in(lib.library_dir() / "thumbs");
  }
  testing::TempLibrary lib;
  HttpTestServer server;
};

TEST_F(ImportFromLink, APictureLinkIsSavedWhateverItsContentType) {
  // The path's .png wins over an application/octet-stream type. The title is the file name without
  // its extension, with - and _ read as spaces.
  server.route("/shots/my-cat_photo.png", served(test::make_png(30, 20), "application/octet-stream"));
  const std::string link = server.url("/shots/my-cat_photo.png?x=1");
  // Surrounding spaces and the newline are trimmed, but the query stays, so source_url equals the
  // link as served.
  ImportResult r = import("  " + link + "\n");
  ASSERT_TRUE(r.failed.empty()) << r.failed[0];
  ASSERT_EQ(r.added.size(), 1u);
  EXPECT_EQ(r.added[0].ext, "png");
  EXPECT_EQ(r.added[0].title, "my cat photo");
  EXPECT_EQ(r.added[0].source_url, link);
  EXPECT_EQ(r.added[0].width, 30);

  // The same link again adds nothing. It reports the first item's id as a duplicate.
  ImportResult again = import(link);
  ASSERT_EQ(again.duplicates.size(), 1u);
  EXPECT_EQ(again.duplicates[0], r.added[0].id);
  EXPECT_TRUE(again.added.empty());
}

TEST_F(ImportFromLink, AJpegServedAsHtmlIsStillAPicture) {
  // The bytes decide over a text/html type: JPEG content is saved as jpg, titled from the last
  // path part.
  server.route("/pic", served(test::make_jpeg(10, 10), "text/html"));
  ImportResult r = import(server.url("/pic"));
  ASSERT_EQ(r.added.size(), 1u) << (r.failed.empty() ? "" : r.failed[0]);
  EXPECT_EQ(r.added[0].ext, "jpg");
  EXPECT_EQ(r.added[0].title, "pic");
}

TEST_F(ImportFromLink, APageGivesItsPreviewPicture) {
  const std::string og = test::make_png(12, 12, 1);
  const std::string tw = test::make_png(12, 12, 2);
  server.route("/p/article.html", served(R"(<html><head><title>Page title</title>
      <meta property="og:title" content="Og &amp; title">
      <meta name="twitter:image" content="/tw.png"><meta property="og:image" content="img/og.png"></head></html>)",
                                         "text/html; charset=utf-8"));
  server.route("/p/img/og.png", served(og, "image/png"));
  server.route("/tw.png", served(tw, "image/png"));
  // A scheme-relative address (//host:port/path) takes the page's own scheme.
  server.route("/only-twitter", served(R"(<meta name="twitter:image" content="//127.0.0.1:)" +
                                           std::to_string(server.port()) + R"(/tw.png"><title>T</title>)",
                                       "text/html"));
  HttpTestServer::Response untyped = served(R"(<meta property="og:image" content="/tw.png">)", "");
  // The header is present but empty. The page is still read as HTML, and its og:image is followed.
  untyped.headers = {{"Content-Type", ""}};  // present but empty
  server.route("/untitled/some-page", untyped);

  // og:title wins over <title> and its entity is decoded. og:image wins over twitter:image, which
  // comes first in the page. If tw.png had been taken here, the next import would be a duplicate,
  // but it adds one item instead. img/og.png is resolved against the page's folder, /p/.
  ImportResult r = import(server.url("/p/article.html"));
  ASSERT_EQ(r.added.size(), 1u) << (r.failed.empty() ? "" : r.failed[0]);
  EXPECT_EQ(r.added[0].title, "Og & title");
  EXPECT_EQ(r.added[0].source_url, server.url("/p/article.html"));

  ImportResult t = import(server.url("/only-twitter"));
  ASSERT_EQ(t.added.size(), 1u) << (t.failed.empty() ? "" : t.failed[0]);
  EXPECT_EQ(t.added[0].title, "T");

  // The same picture through another page is a duplicate; an empty content type counts as a page.
  ImportResult u = import(server.url("/untitled/some-page"));
  ASSERT_EQ(u.duplicates.size(), 1u) << (u.failed.empty() ? "" : u.failed[0]);
  EXPECT_EQ(u.duplicates[0], t.added[0].id);
}

TEST_F(ImportFromLink, ARedirectedPageNamesItsPictureRelativeToThePageReached) {
  // The relative og:image resolves against the URL reached after the redirect, /articles/2024/,
  // not against /s/. source_url still keeps the link as given.
  server.route("/s/abc", HttpTestServer::redirect(server.url("/articles/2024/post.html")));
  server.route("/articles/2024/post.html",
               served(R"(<title>Post</title><meta property="og:image" content="img/cover.png">)", "text/html"));
  server.route("/articles/2024/img/cover.png", served(test::make_png(9, 7), "image/png"));
  ImportResult r = import(server.url("/s/abc"));
  ASSERT_EQ(r.added.size(), 1u) << (r.failed.empty() ? "" : r.failed[0]);
  EXPECT_EQ(r.added[0].width, 9);
  EXPECT_EQ(r.added[0].title, "Post");
  EXPECT_EQ(r.added[0].source_url, server.url("/s/abc"));  // the link the user gave
}

// A picture that is black in every pixel and opaque only inside a disc, so a
// JPEG of it would show a black square.
vips::VImage black_disc(std::uint32_t side) {
  fixtures::Bytes px(std::size_t(side) * side * 4, 0);
  // All bytes start at zero, and only alpha is set to 255 inside the disc. For side 64, mid is
  // 31.5 and radius is 24. Pixel (1,1) is about 30.5·√2 ≈ 43 from the centre, so it stays
  // see-through, while the centre is opaque.
  const double mid = (side - 1) / 2.0, radius = side * 0.375;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x)
      if ((x - mid) * (x - mid) + (y - mid) * (y - mid) <= radius * radius) px[(std::size_t(y) * side + x) * 4 + 3] = 255;
  return fixtures::image(px, side, side, 4);
}

// HEIC and AVIF pictures from the web are converted as the same files are on
// import from disk: JPEG when opaque, PNG when see-through.
TEST_F(ImportFromLink, HeicAndAvifPicturesAreConvertedAsFromDisk) {
  // Three bands and no alpha, so HEIC or AVIF of this gradient should come back as JPEG.
  auto picture = [](std::uint32_t w, std::uint32_t h) { return fixtures::image(fixtures::gradient(w, h, 3), w, h, 3); };
  auto text = [](const fixtures::Bytes& b) { return std::string(b.begin(), b.end()); };
  // Kept so the same bytes can be written to disk at the end and compared with the web import.
  const fixtures::Bytes photo = fixtures::save(picture(64, 48), ".heic[compression=hevc,Q=80]");
  server.route("/photos/IMG_0001.heic", served(text(photo), "image/heic"));
  server.route("/sky.avif", served(text(fixtures::save(picture(40, 30), ".avif[compression=av1,Q=80,effort=0]")),
                                   "image/avif"));
  // The disc pictures carry alpha, so they should come back as PNG. Their types,
  // application/octet-stream and none at all, show that the bytes are read rather than the header.
  server.route("/disc.heic", served(text(fixtures::save(black_disc(64), ".heic[compression=hevc,Q=80]")),
                                    "application/octet-stream"));
  server.route("/disc", served(text(fixtures::save(black_disc(56), ".avif[compression=av1,Q=80,effort=0]")), ""));
  // A page whose og:image is AVIF shows that a preview picture is converted too, and is titled
  // from the page.
  server.route("/post.html", served(R"(<title>Cover</title><meta property="og:image" content="/cover.avif">)",
                                    "text/html"));
  server.route("/cover.avif", served(text(fixtures::save(picture(50, 20), ".avif[compression=av1,Q=80,effort=0]")),
                                     "image/avif"));
  struct Case {
    const char* path;
    const char* ext;
    std::uint32_t w, h;
    const char* title;
  } cases[] = {
      {"/photos/IMG_0001.heic", "jpg", 64, 48, "IMG 0001"},
      {"/sky.avif", "jpg", 40, 30, "sky"},
      {"/disc.heic", "png", 64, 64, "disc"},
      {"/disc", "png", 56, 56, "disc"},
      {"/post.html", "jpg", 50, 20, "Cover"},
  };
  // The id of the first save, the HEIC photo, which the import from disk must match.
  std::string photo_id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ImportResult r = import(server.url(c.path));
    EXPECT_EQ(r.failed, std::vector<std::string>{});
    EXPECT_EQ(r.added.size(), 1u);
    // When the count is wrong, the item checks are skipped, so the loop never indexes an empty
    // list.
    if (r.added.size() != 1) continue;
    const Item& item = r.added[0];
    EXPECT_EQ(item.ext, c.ext);
    EXPECT_EQ(item.width, c.w);
    EXPECT_EQ(item.height, c.h);
    EXPECT_EQ(item.title, c.title);
    if (photo_id.empty()) photo_id = item.id;
    // The stored original is named id.ext under originals. It is reopened to check its size after
    // conversion.
    auto stored = media::open_image_file(lib.library_dir() / "originals" / (item.id + "." + item.ext));
    ASSERT_TRUE(stored) << stored.error().text;
    EXPECT_EQ(stored->width(), c.w);
    EXPECT_EQ(stored->height(), c.h);
    // Alpha is read at (1,1), outside the disc, and at the centre. The bounds of 8 and 247 leave
    // room for the lossy encode.
    if (std::string_view(c.ext) == "png") {
      EXPECT_LE(fixtures::rgba_at(*stored, 1, 1)[3], 8) << "a corner stays see-through";
      EXPECT_GE(fixtures::rgba_at(*stored, c.w / 2, c.h / 2)[3], 247) << "the disc stays opaque";
    }
  }

  // The same file from disk is the same save.
  const auto file = lib.root() / "IMG_0001.heic";
  {
    std::ofstream out(file, std::ios::binary);
    out << text(photo);
  }
  // import_files converts the disk copy the same way. Its result therefore matches the web save
  // and is reported as a duplicate of photo_id.
  ImportResult from_disk = import_files(*lib.state, nullptr, {file.string()}, std::nullopt);
  EXPECT_EQ(from_disk.duplicates, std::vector<std::string>{photo_id});
  EXPECT_TRUE(from_disk.added.empty() && from_disk.failed.empty());
}

// The page's query and fragment take no part in its preview picture's address.
TEST_F(ImportFromLink, APreviewPictureIsFoundBesideAPageWithAQueryOrFragment) {
  // From /blog/2024/, ../../direct.png reaches /direct.png only if the query (with the slash in
  // news/today) and the fragment are dropped before resolving.
  server.route("/blog/2024/post.html",
               served(R"(<title>Post</title><meta property="og:image" content="../../direct.png">)", "text/html"));
  server.route("/direct.png", served(test::make_png(13, 11, 5), "image/png"));
  const std::string pages[] = {server.url("/blog/2024/post.html?from=news/today"),
                               server.url("/blog/2024/post.html#comments/2")};
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    ImportResult r = import(page);
    EXPECT_EQ(r.failed, std::vector<std::string>{});
    // The second page leads to the same picture, so it can come back as a duplicate rather than as
    // added.
    ASSERT_EQ(r.added.size() + r.duplicates.size(), 1u);
    if (!r.added.empty()) {
      EXPECT_EQ(r.added[0].width, 13);
    }
  }
  // The server log shows the query sent as given and the fragment never sent. /direct.png is asked
  // both times.
  std::vector<std::string> asked;
  for (const auto& req : server.requests()) asked.push_back(req.target);
  EXPECT_EQ(asked, (std::vector<std::string>{"/blog/2024/post.html?from=news/today", "/direct.png",
                                             "/blog/2024/post.html", "/direct.png"}));
}

// A title made from the link is the name as written: escapes decoded.
TEST_F(ImportFromLink, ALinksTitleIsItsDecodedName) {
  // The route is the escaped path. The title is that name decoded, and the query and fragment are
  // ignored even though both end in .png.
  server.route("/caf%C3%A9%20photo%20%231.jpg", served(test::make_jpeg(12, 8), "image/jpeg"));
  ImportResult r = import(server.url("/caf%C3%A9%20photo%20%231.jpg?from=a%20b/c.png#d/e.png"));
  EXPECT_EQ(r.failed, std::vector<std::string>{});
  ASSERT_EQ(r.added.size(), 1u);
  auto db = lock_db(*lib.state);
  ASSERT_TRUE(db.ok()) << db.error().text;
  // The title is read back from the items table, so the stored value is checked, not only the
  // result.
  auto stmt = db->conn().prepare("SELECT title FROM items WHERE id = ?1");
  ASSERT_TRUE(stmt.ok()) << stmt.error().text;
  stmt->bind(1, std::string_view(r.added[0].id));
  auto row = stmt->step();
  ASSERT_TRUE(row.ok() && *row);
  EXPECT_EQ(stmt->get_text(0), "caf\xC3\xA9 photo #1");
}

// A link import belongs to the workspace it began in: a switch during the
// download stores nothing in the workspace switched to.
TEST_F(ImportFromLink, AWorkspaceSwitchDuringTheDownloadStoresNothingInTheOtherWorkspace) {
  // One direct picture and one page with og:image, so the switch lands during both kinds of
  // download.
  server.route("/p.html", served(R"(<meta property="og:image" content="/cover.png">)", "text/html"));
  server.route("/cover.png", served(test::make_png(40, 30, 3), "image/png"));
  const auto other = lib.root() / "other";
  for (const char* path : {"/cover.png", "/p.html"}) {
    // Each round begins in home. Its first progress report moves the state to the library at other
    // while the download runs.
    testing::put_library(*lib.state, lib.root() / "home");
    bool switched = false;
    ImportResult r;
    import_from_link(*lib.state, server.url(path), std::nullopt, r, [&](std::uint64_t, bool, std::uint64_t) {
      // std::exchange returns the old flag and sets it, so the switch happens only on the first
      // report.
      if (!std::exchange(switched, true)) testing::put_library(*lib.state, other);
    });
    ASSERT_TRUE(switched) << path;
    EXPECT_TRUE(r.added.empty() && r.duplicates.empty()) << path;
    // The import ends with one failure text and stores nothing in home or in other.
    EXPECT_EQ(r.failed, std::vector<std::string>{WORKSPACE_SWITCHED_TEXT}) << path;
    EXPECT_EQ(testing::saves_in(*lib.state), 0) << path;
    EXPECT_EQ(files_in(other / "originals") + files_in(other / "thumbs"), 0u) << path;
  }
}

// A collection deleted during the download (the user deleted the one the link
// was added from) no longer loses the picture: it is saved in the gallery,
// and the result says the collection is gone, with no database text.
TEST_F(ImportFromLink, ACollectionDeletedDuringTheDownloadKeepsThePictureInTheGallery) {
  server.route("/slow.png", served(test::make_png(40, 30, 5), "image/png"));
  // Collection 9 is made directly in SQL. It is deleted on the first progress report, while the
  // picture is still downloading.
  auto exec = [&](const char* sql) { ASSERT_TRUE(lock_db(*lib.state)->conn().exec(sql).ok()) << sql; };
  exec("INSERT INTO collections (id, name, created_at) VALUES (9, 'Moodboard', 1)");
  bool deleted = false;
  ImportResult r;
  import_from_link(*lib.state, server.url("/slow.png"), 9, r, [&](std::uint64_t, bool, std::uint64_t) {
    if (!std::exchange(deleted, true)) exec("DELETE FROM collections WHERE id = 9");
  });
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(r.failed.empty()) << r.failed[0];
  ASSERT_EQ(r.added.size(), 1u);
  // The item is saved unsorted rather than into the deleted collection. collection_deleted tells
  // the caller why.
  EXPECT_FALSE(r.added[0].sorted);
  EXPECT_TRUE(r.collection_deleted);
  EXPECT_EQ(testing::saves_in(*lib.state), 1);
  // Two files: the original and its thumbnail.
  EXPECT_EQ(stored_files(), 2u);
}

// Titles come in the page's charset (the content type's, else an early
// <meta>), and are cut at 1,000 characters on a character boundary.
TEST_F(ImportFromLink, PageTitlesAreReadInTheirCharsetAndCut) {
  // 1500 two-byte characters make 3000 bytes. The cut keeps 1000 characters, which is 2000 bytes.
  // In the last case, 999 a's, a four-byte emoji and b make 1001 characters, so the emoji is kept
  // whole and b is dropped. A content-type charset wins over a meta one, as in the utf-8 case.
  std::string long_title;
  for (int i = 0; i < 1500; ++i) long_title += "\xC3\xA9";  // é
  struct Case {
    const char* type;
    std::string head;
    std::string want;
  } cases[] = {
      {"text/html; charset=windows-1252", "<title>Caf\xE9 \x93Noir\x94</title>", "Caf\xC3\xA9 \xE2\x80\x9CNoir\xE2\x80\x9D"},
      {"text/html; Charset=\"ISO-8859-1\"", "<title>Gr\xFC\xDF \x96 dich</title>", "Gr\xC3\xBC\xC3\x9F \xE2\x80\x93 dich"},
      {"text/html", "<meta charset=\"shift_jis\"><title>\x93\xFA\x96\x7B</title>", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"text/html",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"><title>\xD4\xC5\xD3\xD4</title>",
       "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82"},
      {"text/html; charset=utf-8", "<meta charset=iso-8859-1><title>\xC3\xA9t\xC3\xA9</title>", "\xC3\xA9t\xC3\xA9"},
      {"text/html; charset=x-unheard-of", "<title>\xC3\xA9t\xE9</title>", "\xC3\xA9t\xEF\xBF\xBD"},
      {"text/html", "<meta property=\"og:title\" content=\"" + long_title + "\">", long_title.substr(0, 2000)},
      {"text/html", "<title>" + std::string(999, 'a') + "\xF0\x9F\x98\x80" "b</title>",
       std::string(999, 'a') + "\xF0\x9F\x98\x80"},
  };
  // seed numbers each case's page and its picture route, so every case has its own paths.
  int seed = 0;
  for (const Case& c : cases) {
    const std::string page = "/titled/" + std::to_string(++seed);
    server.route(page, served(c.head + "<meta property=\"og:image\" content=\"" + page + ".png\">", c.type));
    server.route(page + ".png", served(test::make_png(5, 5, seed), "image/png"));
    ImportResult r = import(server.url(page));
    ASSERT_EQ(r.added.size(), 1u) << c.head << (r.failed.empty() ? "" : r.failed[0]);
    EXPECT_EQ(r.added[0].title, c.want) << c.type << " " << c.head.substr(0, 80);
  }
}

TEST_F(ImportFromLink, FailuresEndInTheResultAndStoreNothing) {
  // Each link below gives exactly one failure text and stores nothing. The link-shape cases (no
  // scheme, a space in the host, an uppercase scheme) are refused without any request.
  server.route("/doc.pdf", served("%PDF-1.4 not a picture", "application/pdf"));
  server.route("/notype", served("just text", ""));
  server.route("/no-og", served(R"(<html><img src="/a.png"></html>)", "text/html"));
  server.route("/svg-page", served(R"(<meta property="og:image" content="/v.svg">)", "text/html"));
  server.route("/v.svg", served("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"));
  server.route("/broken-og", served(R"(<meta property="og:image" content="/gone.png">)", "text/html"));
  server.route("/fake.jpg", served("this is not a jpeg at all", "image/jpeg"));
  server.route("/plain", [](const HttpTestServer::Request&) {
    HttpTestServer::Response r;  // no Content-Type header: text/plain
    r.body = "hello";
    return r;
  });
  struct Case {
    std::string link;
    std::string want;  // exact, or a prefix when it ends in "("
  } cases[] = {
      {"example.com/a.png", "enter a link that starts with https://"},
      {"https://exa mple.com/a.png", "enter a link that starts with https://"},
      {"HTTPS://example.com/a.png", "enter a link that starts with https://"},
      {server.url("/doc.pdf"), "this link doesn't point to an image"},
      {server.url("/plain"), "this link doesn't point to an image"},
      {server.url("/no-og"), "this page has no image to save"},
      {server.url("/svg-page"), "the page's preview image is not supported"},
      {server.url("/missing.png"), "could not download the link (" + server.url("/missing.png") + ": status code 404)"},
      {server.url("/broken-og"), "could not download the link (" + server.url("/gone.png") + ": status code 404)"},
      {server.url("/fake.jpg"), "this link doesn't point to an image"},
  };
  for (const Case& c : cases) {
    ImportResult r = import(c.link);
    EXPECT_TRUE(r.added.empty() && r.duplicates.empty()) << c.link;
    ASSERT_EQ(r.failed.size(), 1u) << c.link;
    EXPECT_EQ(r.failed[0], c.want) << c.link;
  }
  EXPECT_EQ(stored_files(), 0u);
  // A plain <img> on a page is never fetched as its picture.
  for (const auto& req : server.requests()) EXPECT_NE(req.target, "/a.png");
}

TEST_F(ImportFromLink, ADownloadCutAtItsLimitIsNotStored) {
  const std::string jpeg = test::make_jpeg(200, 150);
  const std::string png = test::make_png(200, 150);
  server.route("/big.jpg", served(jpeg, "image/jpeg"));
  server.route("/big.png", served(png, "image/png"));
  // The byte limit is half the file, so the download is cut and the partial picture refused, for
  // JPEG and PNG alike.
  for (auto [path, size] : {std::pair{"/big.jpg", jpeg.size()}, std::pair{"/big.png", png.size()}}) {
    // DownloadLimits is braced as {time limit, byte limit}: 5 s and half the size.
    ImportResult r = import(server.url(path), web::DownloadLimits{5s, size / 2});
    EXPECT_TRUE(r.added.empty()) << path << " cut at " << size / 2 << " of " << size;
    EXPECT_EQ(r.failed, std::vector<std::string>{"the picture is larger than the download limit and cannot be decoded"});
  }
  EXPECT_EQ(stored_files(), 0u);
}

TEST_F(ImportFromLink, ASlowServerTripsTheTimeLimit) {
  // A 2 s pause before the body, against a 300 ms limit with the normal byte limit, must fail with
  // a timeout text.
  HttpTestServer::Response slow = served(test::make_png(4, 4), "image/png");
  slow.delay_before_body = 2s;
  server.route("/slow.png", slow);
  ImportResult r = import(server.url("/slow.png"), web::DownloadLimits{300ms, web::DOWNLOAD_BODY_LIMIT});
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_NE(r.failed[0].find("timed out"), std::string::npos) << r.failed[0];
  EXPECT_EQ(stored_files(), 0u);
}

class ImportUrlCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.services.runtime = &runtime;
    lib.services.events = &events;
    register_link_commands(table);
  }
  // f.get() blocks until the handler answers. Unlike the main-loop harness, no main context is run
  // while it waits.
  Answer call(Json args) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    EXPECT_TRUE(invoke_handler(table, lib.services, Call{"import_url", std::move(args)},
                               [p](Answer a) { p->set_value(std::move(a)); }));
    return f.get();
  }
  testing::TempLibrary lib;
  Runtime runtime;
  test::RecordingEvents events;
  CommandTable table;
  HttpTestServer server;
};

TEST_F(ImportUrlCommand, SendsLinkProgressForEachDownload) {
  // The page is sent without a length, so its first event has total null. The picture's length is
  // known, so its events carry a total from the start.
  HttpTestServer::Response page = served(R"(<meta property="og:image" content="/pic.png">)", "text/html");
  page.announce_length = false;
  server.route("/page", page);
  const std::string png = test::make_png(64, 64);
  server.route("/pic.png", served(png, "image/png"));

  Answer a = call(Json{{"url", server.url("/page")}, {"collectionId", nullptr}, {"token", "card-7"}});
  ASSERT_TRUE(a.ok()) << a.error().text;
  EXPECT_EQ((*a)["added"].size(), 1u);
  EXPECT_EQ((*a)["added"][0]["sourceUrl"], server.url("/page"));
  EXPECT_EQ((*a)["failed"], Json::array());

  std::vector<Json> payloads;
  for (auto& [name, payload] : events.events()) {
    EXPECT_EQ(name, "link-progress");
    payloads.push_back(payload);
  }
  // Once the page is fully read, its event carries the bytes received as both done and total.
  const auto page_len = page.body.size();
  // The page: no length announced. The picture: its length known from the start.
  ASSERT_GE(payloads.size(), 4u);
  // Each carries the token the call gave: the page has a card per download.
  EXPECT_EQ(payloads.front().dump(), R"({"done":0,"total":null,"token":"card-7"})");
  EXPECT_EQ(payloads[1].dump(), Json({{"done", page_len}, {"total", page_len}, {"token", "card-7"}}).dump());
  EXPECT_EQ(payloads[2].dump(), Json({{"done", 0}, {"total", png.size()}, {"token", "card-7"}}).dump());
  EXPECT_EQ(payloads.back().dump(), Json({{"done", png.size()}, {"total", png.size()}, {"token", "card-7"}}).dump());
  for (const Json& p : payloads) EXPECT_EQ(p["token"], "card-7");

  // Without a token (a page of before) the events say so.
  const std::size_t before = events.events().size();
  Answer b = call(Json{{"url", server.url("/pic.png")}});
  ASSERT_TRUE(b.ok()) << b.error().text;
  const auto all = events.events();
  ASSERT_GT(all.size(), before);
  for (std::size_t i = before; i < all.size(); ++i) EXPECT_EQ(all[i].second["token"], nullptr);
}

TEST_F(ImportUrlCommand, ArgumentsAndMissingLibrary) {
  // A missing url fails in argument parsing with the full text. A fractional collectionId is
  // checked by prefix only.
  Answer missing = call(Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "invalid args `url` for command `import_url`: command import_url missing required key url");

  Answer fraction = call(Json{{"url", "https://x"}, {"collectionId", 1.5}});
  ASSERT_FALSE(fraction.ok());
  EXPECT_EQ(fraction.error().text.rfind("invalid args `collectionId` for command `import_url`: ", 0), 0u);

  // A non-https scheme passes argument parsing but fails inside the result, before any download.
  Answer bad_link = call(Json{{"url", "ftp://x/a.png"}});
  ASSERT_TRUE(bad_link.ok());
  EXPECT_EQ((*bad_link)["failed"], Json::array({"enter a link that starts with https://"}));
  // No call so far has sent an event: all three were refused before a download began.
  EXPECT_TRUE(events.events().empty());
}

}  // namespace
}  // namespace zelvo
