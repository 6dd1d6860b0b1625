/*
 * Exercises link_preview_task against a local HttpTestServer. Each test routes canned responses,
 * runs the task on a served link and checks the title, site, image and icon it returns, and often
 * the requests the server saw. The PageIcon tests call page_icon directly on strings. One of them
 * compares page_icon with slow_page_icon, a direct rescanning implementation of the same selection
 * rules, over thousands of random pages. The helpers b64, page and served only build expected
 * values and responses.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <random>

#include "commands/links/link_fixtures.h"
#include "commands/links/link_preview.h"
#include "web/http_test_server.h"
#include "web/links.h"
#include "web/slow_readers.h"
#include "web/text.h"

namespace zelvo {
namespace {

using test::HttpTestServer;
using namespace std::chrono_literals;

// GLib allocates the encoded text, so the unique_ptr frees it with g_free after the returned
// std::string has copied it; the result is the expected payload of a data URL.
std::string b64(const std::string& s) {
  std::unique_ptr<gchar, decltype(&g_free)> t(g_base64_encode(reinterpret_cast<const guchar*>(s.data()), s.size()),
                                               g_free);
  return t.get();
}

HttpTestServer::Response page(std::string body, std::string type = "text/html; charset=utf-8") {
  HttpTestServer::Response r;
  r.headers = {{"Content-Type", std::move(type)}};
  r.body = std::move(body);
  return r;
}

// The same as page but with a required type, used for pictures and other non-HTML bodies.
HttpTestServer::Response served(std::string body, std::string type) { return page(std::move(body), std::move(type)); }

class LinkPreviewTest : public ::testing::Test {
 protected:
  HttpTestServer server;
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
};

TEST_F(LinkPreviewTest, TextThatIsNoLinkFails) {
  // A blank inside the host, a missing scheme, an upper-case scheme and empty text each fail with
  // the same "not a link" text.
  for (const char* text : {"https://exa mple.com", "example.com", "HTTPS://example.com", ""}) {
    auto got = link_preview_task(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error().text, "not a link");
  }
}

TEST_F(LinkPreviewTest, ALinkToAPictureIsItsOwnPreviewAndIsNotRead) {
  server.route("/cats/my-cat_photo.jpg", served(test::make_jpeg(8, 8), "image/jpeg"));
  const std::string link = server.url("/cats/my-cat_photo.jpg");
  // The blanks around the link are trimmed. The title comes from the file name: "my-cat_photo.jpg"
  // loses its extension, and its dashes and underscores become blanks, giving "my cat photo".
  auto got = link_preview_task("  " + link + " ");
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(serialize_link_preview(*got).dump(),
            Json({{"title", "my cat photo"}, {"site", host()}, {"image", link},
                  {"icon", "http://" + host() + "/favicon.ico"}})
                .dump());
  // The server sees exactly one request, so the picture link is fetched once and no favicon is
  // requested; the icon is only the host's default /favicon.ico.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LinkPreviewTest, PageWithOpenGraphMetaGetsItsPictureAsDataUrl) {
  const std::string png = test::make_png(4, 4);
  // og:title beats <title> and has its &amp; decoded. A touch icon beats the earlier plain icon,
  // and the first of two touch icons is kept, resolved against /p/ to /p/touch.png.
  server.route("/p/q.html", page(R"(<html><head><title>Plain title</title>
    <meta property="og:title" content="The &amp; Title">
    <meta property="og:site_name" content="Cat Site">
    <meta property="og:image" content="/img/cat.png">
    <link rel="icon" href="/favicon-32.png"><link rel="apple-touch-icon" href="touch.png">
    <link rel="apple-touch-icon" href="/second-touch.png">
    </head></html>)"));
  server.route("/img/cat.png", served(png, "image/png"));
  auto got = link_preview_task(server.url("/p/q.html"));
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->title, "The & Title");
  EXPECT_EQ(got->site, "Cat Site");
  EXPECT_EQ(got->image, "data:image/png;base64," + b64(png));
  EXPECT_EQ(got->icon, server.url("/p/touch.png"));

  // The page comes first, then the picture, which is requested with the page as Referer and a
  // fixed Accept list.
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].target, "/img/cat.png");
  EXPECT_EQ(reqs[1].headers["referer"], server.url("/p/q.html"));
  EXPECT_EQ(reqs[1].headers["accept"], "image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8");
}

// A shortened link: the picture and icon the page names relative to itself
// are on the page reached, not on the short link's host or folder.
TEST_F(LinkPreviewTest, ARedirectedPageNamesItsPictureAndIconRelativeToItself) {
  const std::string png = test::make_png(4, 4);
  // Relative names on the final page resolve against /deep/, not /s/.
  server.route("/s/abc", HttpTestServer::redirect(server.url("/deep/post.html")));
  server.route("/deep/post.html", page(R"(<meta property="og:image" content="cover.png">
    <link rel="icon" href="fav.png"><title>Deep</title>)"));
  server.route("/deep/cover.png", served(png, "image/png"));
  auto got = link_preview_task(server.url("/s/abc"));
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->title, "Deep");
  EXPECT_EQ(got->image, "data:image/png;base64," + b64(png));
  EXPECT_EQ(got->icon, server.url("/deep/fav.png"));
  // The Referer on the picture request is the page reached after the redirect.
  EXPECT_EQ(server.requests().back().headers["referer"], server.url("/deep/post.html"));
}

// The title in the page's charset, cut at 1,000 characters.
TEST_F(LinkPreviewTest, TitlesAreReadInThePagesCharsetAndCut) {
  // The windows-1252 bytes 0xE9, 0x93 and 0x94 must come out as the UTF-8 é and curly double
  // quotes of the expected string.
  server.route("/latin", page("<title>Caf\xE9 \x93Noir\x94</title>", "text/html; charset=windows-1252"));
  server.route("/long", page("<title>" + std::string(1200, 'x') + "</title>"));
  auto latin = link_preview_task(server.url("/latin"));
  ASSERT_TRUE(latin.ok()) << latin.error().text;
  EXPECT_EQ(latin->title, "Caf\xC3\xA9 \xE2\x80\x9CNoir\xE2\x80\x9D");
  auto long_title = link_preview_task(server.url("/long"));
  ASSERT_TRUE(long_title.ok()) << long_title.error().text;
  // 1,200 characters are cut to exactly 1,000.
  EXPECT_EQ(long_title->title, std::string(1000, 'x'));
}

TEST_F(LinkPreviewTest, PictureKeysInOrderAndHowThePictureIsTyped) {
  const std::string png = test::make_png(3, 3);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  struct Case {
    const char* name;
    std::string meta;
    std::string picture_path;
    HttpTestServer::Response picture;
    std::string want_prefix;  // of image; empty: image is the resolved link
  } cases[] = {
      {"secure_url before twitter",
       R"(<meta name="twitter:image" content="/t.png"><meta property="og:image:secure_url" content="/s.png">)", "/s.png",
       served(png, "image/png"), "data:image/png;base64,"},
      {"octet-stream PNG is typed by its bytes", R"(<meta property="og:image" content="/o.bin">)", "/o.bin",
       served(png, "application/octet-stream"), "data:image/png;base64,"},
      {"svg served as svg", R"(<meta property="og:image" content="/v.svg">)", "/v.svg", served(svg, "image/svg+xml"),
       "data:image/svg+xml;base64,"},
      {"svg served as text stays a link", R"(<meta property="og:image" content="/w.svg">)", "/w.svg",
       served(svg, "text/plain"), ""},
      {"forbidden picture stays a link", R"(<meta property="og:image" content="/403.png">)", "/403.png",
       [] {
         auto r = served("no", "text/plain");
         r.status = 403;
         return r;
       }(),
       ""},
      {"empty picture stays a link", R"(<meta property="og:image" content="/empty.png">)", "/empty.png",
       served("", "image/png"), ""},
      {"server-chosen type with markup stays a link", R"(<meta property="og:image" content="/evil.png">)",
       "/evil.png", served(png, "image/png\"><script>"), ""},
      {"non-token type stays a link", R"(<meta property="og:image" content="/evil2.png">)", "/evil2.png",
       served("abc", "image/x<y"), ""},
  };
  // Every case routes /page again with its own meta, so each run reads the picture that case
  // names.
  for (const Case& c : cases) {
    server.route("/page", page("<head>" + c.meta + "</head>"));
    server.route(c.picture_path, c.picture);
    auto got = link_preview_task(server.url("/page"));
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().text;
    // In all these cases image is present: either a data URL, or the resolved picture link when
    // the picture is refused, empty, or carries an unacceptable type.
    ASSERT_TRUE(got->image) << c.name;
    if (c.want_prefix.empty()) {
      EXPECT_EQ(*got->image, server.url(c.picture_path)) << c.name;
    } else {
      // rfind with position 0 returns 0 only when the image starts with the prefix.
      EXPECT_EQ(got->image->rfind(c.want_prefix, 0), 0u) << c.name << ": " << got->image->substr(0, 60);
    }
  }
}

TEST_F(LinkPreviewTest, PictureOfFourMillionBytesStaysALink) {
  std::string big = test::make_png(2, 2);
  // Both bodies are a valid PNG padded with zero bytes; only their lengths differ. 4,000,000 bytes
  // stays a link, while 3,999,999 bytes is inlined.
  big.resize(4'000'000, '\0');
  server.route("/big.png", served(big, "image/png"));
  std::string fits = test::make_png(2, 2);
  fits.resize(3'999'999, '\0');
  server.route("/fits.png", served(fits, "image/png"));
  server.route("/a", page(R"(<meta property="og:image" content="/big.png">)"));
  server.route("/b", page(R"(<meta property="og:image" content="/fits.png">)"));
  EXPECT_EQ(link_preview_task(server.url("/a"))->image, server.url("/big.png"));
  EXPECT_EQ(link_preview_task(server.url("/b"))->image->rfind("data:image/png;base64,", 0), 0u);
}

TEST_F(LinkPreviewTest, WithoutMetaTheTitleAndSiteComeFromThePageAndLink) {
  // The title is trimmed, a plain <img> is not taken as the picture so image serialises as null,
  // and the site and icon come from the link.
  server.route("/plain", page("<html><title> Just a page </title><img src=\"/x.png\"></html>"));
  server.route("/bare/some-file.html", page("<p>nothing</p>"));
  auto titled = link_preview_task(server.url("/plain"));
  ASSERT_TRUE(titled.ok()) << titled.error().text;
  EXPECT_EQ(serialize_link_preview(*titled).dump(),
            Json({{"title", "Just a page"}, {"site", host()}, {"image", nullptr},
                  {"icon", "http://" + host() + "/favicon.ico"}})
                .dump());
  auto bare = link_preview_task(server.url("/bare/some-file.html"));
  ASSERT_TRUE(bare.ok());
  // With no title at all, "some-file.html" gives "some file", as for picture links.
  EXPECT_EQ(bare->title, "some file");
}

TEST_F(LinkPreviewTest, PageFailuresAreTheClientsOwnText) {
  auto missing = link_preview_task(server.url("/nope"));
  ASSERT_FALSE(missing.ok());
  // A 404 fails with the requested link followed by ": status code 404".
  EXPECT_EQ(missing.error().text, server.url("/nope") + ": status code 404");

  HttpTestServer::Response slow = page("late");
  slow.delay_before_headers = 2s;
  server.route("/slow", slow);
  // The 200 ms limit expires long before the 2 s delay. The error must mention the timeout and not
  // the generic download failure.
  auto timed_out = link_preview_task(server.url("/slow"), 200ms);
  ASSERT_FALSE(timed_out.ok());
  EXPECT_NE(timed_out.error().text.find("timed out"), std::string::npos) << timed_out.error().text;
  EXPECT_EQ(timed_out.error().text.find("could not download"), std::string::npos);
}

TEST_F(LinkPreviewTest, LongPagesAreReadUpToTheirLimit) {
  std::string body = "<title>Long</title><meta property=\"og:image\" content=\"/p.png\">";
  // Padding to 1,499,990 bytes makes the icon tag run past 1,500,000 bytes, so it is cut mid-tag.
  // The title at the start is still read, and the icon falls back to /favicon.ico.
  body.resize(1'499'990, ' ');
  body += "<link rel=\"icon\" href=\"/late.ico\">";  // beyond 1,500,000 bytes: cut off mid-tag
  server.route("/long", page(body));
  server.route("/p.png", served(test::make_png(2, 2), "image/png"));
  auto got = link_preview_task(server.url("/long"));
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->title, "Long");
  EXPECT_EQ(got->icon, "http://" + host() + "/favicon.ico");
}

TEST(PageIcon, ChoosesTouchIconsFirstAndSkipsUnusableOnes) {
  const std::string link = "https://www.h.com/a/page.html";
  struct Case {
    const char* name;
    const char* page;
    std::optional<std::string> want;
  } cases[] = {
      {"plain then touch", R"(<link rel="icon" href="/i.png"><link rel="apple-touch-icon" href="/t.png">)",
       "https://www.h.com/t.png"},
      {"two touch icons: the first", R"(<link rel="apple-touch-icon" href="/1.png"><link rel="apple-touch-icon" href="/2.png">)",
       "https://www.h.com/1.png"},
      {"mask icon alone", R"(<link rel="mask-icon" href="/m.svg">)", std::nullopt},
      {"data icon skipped", R"(<link rel="icon" href="data:image/png;base64,AA"><link rel="icon" href='/ok.ico'>)",
       "https://www.h.com/ok.ico"},
      {"unquoted href", R"(<LINK REL=icon HREF=//cdn.h.com/F.ico>)", "https://cdn.h.com/F.ico"},
      {"unquoted href before a blank and the end", "<link rel=icon href=/f.ico >", "https://www.h.com/f.ico"},
      {"unquoted href before a line break", "<link rel=icon href=/f.ico\n>", "https://www.h.com/f.ico"},
      {"unquoted href before more attributes", "<link href=/g.ico rel=icon >", "https://www.h.com/g.ico"},
      {"unquoted href ended by a tab", "<link href=/g.ico\trel=icon>", "https://www.h.com/g.ico"},
      {"a blank right after href= is an empty value", "<link rel=icon href= /f.ico>", std::nullopt},
      {"entities decoded", R"(<link rel="icon" href="/i.ico?a=1&amp;b=2">)", "https://www.h.com/i.ico?a=1&b=2"},
      {"stylesheet only", R"(<link rel="stylesheet" href="/s.css">)", std::nullopt},
      {"unfinished tag drops the find", R"(<link rel="icon" href="/i.png"><link rel="icon" href="/x.png")",
       std::nullopt},
  };
  // Across the cases, touch icons outrank plain ones whatever their order, and the first of equal
  // rank is kept. mask-icon and data: links never count. An unquoted href ends at a blank, tab,
  // line break or '>', and a blank straight after href= makes it empty. A //-link takes the page's
  // https scheme. An unfinished last tag drops every earlier find.
  for (const Case& c : cases) EXPECT_EQ(page_icon(c.page, link), c.want) << c.name;
}


// page_icon as it was before it was made linear.
std::optional<std::string> slow_page_icon(std::string_view page, std::string_view link) {
  // Matching runs on a lower-case copy of the same length, so its offsets also index the original
  // page, which supplies the value with its case intact (F.ico).
  const std::string lower = web::ascii_lower(page);
  std::optional<std::string> kept;
  int kept_priority = 0;
  // Each "<link" searches for the next '>' afresh, so many openings sharing one '>' are each
  // rescanned to it.
  for (std::size_t at = lower.find("<link"); at != std::string::npos; at = lower.find("<link", at + 1)) {
    const std::size_t gt = lower.find('>', at);
    if (gt == std::string::npos) return std::nullopt;  // an unfinished tag ends the scan and drops any find
    const std::string_view tag = std::string_view(lower).substr(at, gt - at);  // without the ">"
    // Any tag mentioning "icon" qualifies unless it mentions "mask-icon"; a stylesheet link is
    // skipped here.
    if (tag.find("icon") == std::string_view::npos || tag.find("mask-icon") != std::string_view::npos) continue;
    const std::size_t href = tag.find("href=");
    if (href == std::string_view::npos) continue;
    // href_value returns the value's begin and end offsets within the tag, starting just after
    // "href=".
    const auto [begin, end] = href_value(tag, href + 5);
    const std::string_view value_lower = tag.substr(begin, end - begin);
    if (value_lower.empty() || web::starts_with(value_lower, "data:")) continue;
    const int priority = tag.find("apple-touch-icon") != std::string_view::npos ? 2 : 1;
    // A find is replaced only by a strictly higher priority, which keeps the first of equal ones.
    if (!kept || priority > kept_priority) {
      kept = test::slow_decode_entities(page.substr(at + begin, end - begin));
      kept_priority = priority;
    }
  }
  if (!kept) return std::nullopt;
  return web::resolve_link(*kept, link);
}

TEST(PageIcon, HostilePagesAnswerAsTheOldReader) {
  const std::string link = "https://h.com/p/q.html";
  std::string links;
  // 3,000 openings without '>' all share the final tag's '>', so each sees the same href.
  for (int i = 0; i < 3000; ++i) links += "<link ";
  EXPECT_EQ(page_icon(links + "rel=icon href=/i.png>", link), "https://h.com/i.png");
  EXPECT_EQ(page_icon(links + "rel=apple-touch-icon href='/t.png?a&amp;b'>", link), "https://h.com/t.png?a&b");
  EXPECT_EQ(page_icon(links + "rel=mask-icon href=/m.svg>", link), std::nullopt);
  // With no '>' anywhere the first tag is unfinished and the answer is nullopt.
  EXPECT_EQ(page_icon(links, link), std::nullopt);

  // The fixed seed makes the pages reproducible; the second argument cycles from 1 to 40, and the
  // first mismatch stops the test and prints the page.
  std::mt19937 random(40);
  for (int i = 0; i < 30000; ++i) {
    const std::string page = test::random_page(random, 1 + i % 40);
    ASSERT_EQ(page_icon(page, link), slow_page_icon(page, link)) << page;
  }
}

// An accepted type needs a non-empty subtype after "image/". Quotes, angle brackets, ';', ',' and
// '#' make it unacceptable.
TEST(PageIcon, SafeImageMime) {
  EXPECT_TRUE(is_safe_image_mime("image/svg+xml"));
  EXPECT_TRUE(is_safe_image_mime("image/vnd-ms.dds"));
  EXPECT_FALSE(is_safe_image_mime("image/"));
  EXPECT_FALSE(is_safe_image_mime("text/html"));
  EXPECT_FALSE(is_safe_image_mime("image/png\"><b>"));
  EXPECT_FALSE(is_safe_image_mime("image/png;base64,AAAA#"));
}

TEST(LinkPreviewSite, LeadingWwwPrefixesAreDropped) {
  // libcurl answers every name under .localhost with the loopback address.
  test::HttpTestServer s;
  s.route("/a.png", served(test::make_png(1, 1), "image/png"));
  const std::string port = std::to_string(s.port());
  auto got = link_preview_task("http://www.www.localhost:" + port + "/a.png");
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->site, "localhost:" + port);
  EXPECT_EQ(got->icon, "http://www.www.localhost:" + port + "/favicon.ico");
}

}  // namespace
}  // namespace zelvo
