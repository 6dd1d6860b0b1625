/*
 * Tests the page readers: web-link checks, origins and link resolution, entity decoding, title,
 * meta and attribute readers, charset detection and decoding, title cutting, image links from
 * dragged HTML, and the first word of a text. Most tests are tables of inputs and wanted answers,
 * checked one by one with the input printed on failure. slow_meta_content below is a quadratic
 * meta reader, and a random test checks the linear meta_content and decode_entities against it and
 * slow_decode_entities.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>

#include "web/html.h"
#include "web/image_link.h"
#include "web/links.h"
#include "web/page_text.h"
#include "web/text.h"
#include "web/slow_readers.h"

namespace zelvo::web {
namespace {

using Opt = std::optional<std::string>;
using test::slow_decode_entities;

// meta_content as it was before it was made linear.
std::optional<std::string> slow_meta_content(std::string_view page, std::string_view key) {
  // The key is searched for in a lowered copy, but the value is cut from the original page at the
  // same offsets, so it keeps its case; this relies on ascii_lower keeping every byte at its
  // place.
  const std::string lower = ascii_lower(page);
  const std::string_view low(lower);
  const auto quote_at = [&](std::size_t i) { return low[i] == '"' || low[i] == '\''; };
  // The search resumes one byte past each find, so places of the key that overlap are each judged.
  for (std::size_t at = low.find(key); at != std::string_view::npos; at = low.find(key, at + 1)) {
    const std::size_t after = at + key.size();
    // The key must have a quote on each side, though the two quotes need not match; the at == 0
    // test keeps at - 1 in range.
    if (at == 0 || !quote_at(at - 1) || after >= low.size() || !quote_at(after)) continue;
    // The tag runs from the nearest "<" before the key to the first ">" after it; if either is
    // missing, the whole search gives up rather than trying later places.
    const std::size_t lt = low.rfind('<', at);
    const std::size_t gt = low.find('>', after);
    if (lt == std::string_view::npos || gt == std::string_view::npos) return std::nullopt;
    const std::string_view tag = low.substr(lt, gt - lt + 1);
    // Only meta tags count, so a link tag naming the key is passed over.
    if (!starts_with(tag, "<meta")) continue;
    // The first "content=" anywhere in the tag is used, before or after the key, with no spaces
    // allowed around "=".
    const std::size_t content = tag.find("content=");
    if (content == std::string_view::npos) continue;
    // 8 is the length of "content=".
    const std::size_t value_at = content + 8;
    // Nothing but the closing ">" after "content=", as in content=>, ends the whole search with no
    // answer.
    if (value_at >= tag.size() - 1) return std::nullopt;
    const char quote = tag[value_at];
    // An unquoted value only skips this place; a later meta tag can still answer.
    if (quote != '"' && quote != '\'') continue;
    // The closing quote must lie inside this tag, so a value running past its ">" is left to a
    // later place whose tag is longer.
    const std::size_t end = tag.find(quote, value_at + 1);
    if (end == std::string_view::npos) continue;
    // lt + value_at turns the offset in the tag back into one in the page; a value that is blank
    // once trimmed lets the search go on.
    std::string value = slow_decode_entities(trim_white_space(page.substr(lt + value_at + 1, end - value_at - 1)));
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// A count of zero or less gives an empty string.
std::string repeated(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(WebLinks, IsWebLinkAcceptsOnlyLowerCaseHttpSchemesWithoutSpaces) {
  struct Case {
    const char* text;
    bool web;
  } cases[] = {
      {"https://example.com/a.jpg", true},
      {"  http://example.com  ", true},
      {"http://", true},
      {"\xE3\x80\x80https://example.com\xC2\xA0", true},  // ideographic and no-break spaces trimmed
      {"HTTPS://example.com", false},
      {"ftp://example.com/a.jpg", false},
      {"https://exa mple.com", false},
      {"https://example.com/\xE2\x80\x83x", false},  // em space inside
      {"", false},
      {"   ", false},
      {"example.com", false},
      {"javascript:alert(1)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_web_link(c.text), c.web) << c.text;
}

// The origin is what lies between "://" and the first "/", "?" or "#", with user and port kept;
// without a scheme it is taken from the start.
TEST(WebLinks, UrlOriginIsTheAuthority) {
  EXPECT_EQ(url_origin("https://www.example.com/a/b"), "www.example.com");
  EXPECT_EQ(url_origin("http://user@host:8080"), "user@host:8080");
  EXPECT_EQ(url_origin("example.com/path/x"), "example.com");
  EXPECT_EQ(url_origin("https://"), "");
  EXPECT_EQ(url_origin("https://h.com?next=a/b"), "h.com");  // a query or fragment right after the host
  EXPECT_EQ(url_origin("https://h.com:8080#top/x"), "h.com:8080");
}

// Relative links drop the page's last segment, "//" links take the page's scheme, and leading and
// trailing spaces of the href are trimmed.
TEST(WebLinks, ResolveLinkAgainstThePage) {
  struct Case {
    const char* href;
    const char* page;
    const char* want;
  } cases[] = {
      {"pic.jpg", "https://h.com/p/q.html", "https://h.com/p/pic.jpg"},
      {"/img/a.png", "https://h.com/p/q.html", "https://h.com/img/a.png"},
      {"//cdn.h.com/a.png", "https://h.com/p/q.html", "https://cdn.h.com/a.png"},
      {"//cdn.h.com/a.png", "http://h.com/p/q.html", "http://cdn.h.com/a.png"},
      {"https://other.com/x.jpg", "http://h.com/p/q.html", "https://other.com/x.jpg"},
      {"  ../a.png ", "https://h.com/p/q.html?x=1/2", "https://h.com/a.png"},
      {"a.png", "https://h.com", "https://h.com/a.png"},
      // Another scheme is never followed: the answer stays a web link on the page's host.
      {"javascript:alert(1)", "https://h.com/p/", "https://h.com/p/javascript:alert(1)"},
      // The page's query and fragment are no folder, even when they hold a "/".
      {"../../direct.png", "https://h.com/blog/2024/post.html?from=news/today", "https://h.com/direct.png"},
      {"../../direct.png", "https://h.com/blog/2024/post.html#comments/2", "https://h.com/direct.png"},
      {"a.png", "https://h.com?next=x/y", "https://h.com/a.png"},
      {"/a.png", "https://h.com?next=x/y", "https://h.com/a.png"},
      {"?page=2", "https://h.com", "https://h.com?page=2"},
      {"#top", "https://h.com/p/q.html?x=1#old", "https://h.com/p/q.html?x=1#top"},
      {"//cdn.h.com/x/../a.png?v=1/2", "https://h.com/p/", "https://cdn.h.com/a.png?v=1/2"},
      {"https://other.com/x/./y/../z.jpg", "http://h.com/", "https://other.com/x/z.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_link(c.href, c.page), c.want) << c.href << " on " << c.page;
}

// The examples of RFC 3986 (5.4.1 and 5.4.2) on its own base, but for "g:h",
// another scheme, which is never followed (above).
TEST(WebLinks, ResolveLinkAsBrowsersDo) {
  // This base has parameters (";p") and a query, so the cases check that both are dropped or kept
  // as browsers do.
  const char* base = "http://a/b/c/d;p?q";
  // Dot segments that climb above the root are dropped, while dots inside a query or fragment are
  // left as written.
  const std::pair<const char*, const char*> cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
  };
  // The href is printed in quotes so that the empty case shows up in a failure.
  for (const auto& [href, want] : cases) EXPECT_EQ(resolve_link(href, base), want) << '"' << href << '"';
}

// Only five entities are decoded; as in slow_decode_entities, "&amp;" goes first, so its result
// can feed the later "&lt;" and "&gt;".
TEST(Html, DecodeEntitiesInOrder) {
  EXPECT_EQ(decode_entities("Tom &amp; Jerry &quot;x&quot; it&#39;s &lt;b&gt;"), "Tom & Jerry \"x\" it's <b>");
  EXPECT_EQ(decode_entities("&amp;lt;"), "<");  // doubly encoded less-than
  // Other named entities and numeric ones but "&#39;" are kept as they are.
  EXPECT_EQ(decode_entities("&nbsp;&#60;&eacute;"), "&nbsp;&#60;&eacute;");
}

// The tag name is matched in any case and may carry attributes; the text is trimmed, and a blank
// or unclosed title gives no answer.
TEST(Html, Title) {
  struct Case {
    const char* page;
    Opt want;
  } cases[] = {
      {"<html><head><TITLE>Cats &amp; Dogs</TITLE></head>", "Cats & Dogs"},
      {"<title data-x=\"1\">\n  Hello World \n</title>", "Hello World"},
      {"<title>   </title>", std::nullopt},
      {"<title>never closed", std::nullopt},
      {"<title", std::nullopt},
      {"no title here", std::nullopt},
      {"<title>Ünïcode Ä</title>", "Ünïcode Ä"},
  };
  for (const Case& c : cases) EXPECT_EQ(html_title(c.page), c.want) << c.page;
}

// The cases trace slow_meta_content above: quotes round the key, a meta tag, a quoted value right
// after "content=", and the first value not blank once trimmed.
TEST(Html, MetaContent) {
  struct Case {
    const char* page;
    const char* key;
    Opt want;
  } cases[] = {
      {R"(<meta property="og:image" content="https://h.com/a.jpg">)", "og:image", "https://h.com/a.jpg"},
      {R"(<META content='/rel/A.PNG' name='og:image'>)", "og:image", "/rel/A.PNG"},
      {R"(<meta property="og:image:url" content="/wrong.jpg">)", "og:image", std::nullopt},
      {R"(<meta property="og:image:url" content="/u.jpg"><meta property="og:image" content="/right.jpg">)",
       "og:image", "/right.jpg"},
      {R"(<meta property="og:image" content = "/spaced.jpg">)", "og:image", std::nullopt},
      {R"(<meta property="og:image" content="/a.jpg?x=1&amp;y=2">)", "og:image", "/a.jpg?x=1&y=2"},
      {R"(<link rel="og:image" href="/no.jpg"><meta name="og:image" content="  ">)", "og:image", std::nullopt},
      {R"(<meta name="og:title" content="  First  "><meta name="og:title" content="Second">)", "og:title",
       "First"},
      {R"(<meta name="og:title" content="">  <meta name="og:title" content="Later">)", "og:title", "Later"},
      {R"(<meta property="og:image" content=>)", "og:image", std::nullopt},
      {R"(<meta property="og:image" content=/bare.jpg><meta property="og:image" content="/q.jpg">)", "og:image",
       "/q.jpg"},
      {R"(x"og:image" content="/x.jpg">)", "og:image", std::nullopt},  // no "<" before it
      {R"(<meta property=og:image content="/x.jpg">)", "og:image", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(meta_content(c.page, c.key), c.want) << c.page;
}

// Unquoted values end at white space or ">", quoted ones may hold spaces, spaces around "=" are
// allowed, and "data-src" is not taken for "src".
TEST(Html, TagAttribute) {
  struct Case {
    const char* tag;
    const char* name;
    Opt want;
  } cases[] = {
      {"<IMG SRC=https://h.com/a.jpg alt=x>", "src", "https://h.com/a.jpg"},
      {R"(<img data-src="/lazy.jpg" src="/real.jpg">)", "src", "/real.jpg"},
      {R"(<img srcset="/a.jpg 1x">)", "src", std::nullopt},
      {R"(<img src = 'a b.jpg' >)", "src", "a b.jpg"},
      {R"(<img src="/x.jpg?a=1&amp;b=2&quot;">)", "src", "/x.jpg?a=1&b=2&quot;"},
      {R"(<img src="">)", "src", ""},
      {R"(<img src="unterminated)", "src", "unterminated"},
      {"<img\tsrc=/t.jpg>", "src", "/t.jpg"},
      {"<img src>", "src", std::nullopt},
      {"src=/first.jpg", "src", "/first.jpg"},
  };
  // As the cases show, only "&amp;" is decoded here, an unterminated quote runs to the end of the
  // text, and no "<" is needed before the name.
  for (const Case& c : cases) EXPECT_EQ(tag_attribute(c.tag, c.name), c.want) << c.tag;
}

// Small versions of the pages that took the readers a time growing with the
// square of the page (the bench has them at full size).
TEST(Html, HostilePagesGiveTheirAnswers) {
  // Two thousand quoted keys, each in a place that has no value to give.
  const std::string words = repeated("'og:title' ", 2000);
  // Each "&amp;" gives one "&" that is never decoded again, so the answer is 3000 ampersands.
  EXPECT_EQ(html_title("<title>" + repeated("&amp;", 3000) + "</title>"), std::string(3000, '&'));
  // "&amp;lt;" becomes "&lt;" and then "<", while "&amp;amp;" becomes "&amp;" and stays so, since
  // "&amp;" is not replaced twice.
  EXPECT_EQ(html_title("<title>" + repeated("&amp;lt;&amp;amp;", 1000) + "</title>"), repeated("<&amp;", 1000));
  // The only tag has no "content=", so every place fails and there is no answer.
  EXPECT_EQ(meta_content("<meta name=x " + words + ">", "og:title"), std::nullopt);
  // Each place's tag reaches the final ">", which holds the value that comes after all the keys.
  EXPECT_EQ(meta_content("<meta name=x " + words + "content='Late'>", "og:title"), "Late");
  // The keys inside the div tag are skipped, and the meta tag after it answers.
  EXPECT_EQ(meta_content("<div " + words + "><meta property='og:title' content='Real'>", "og:title"), "Real");
  // One "<" before many ">": each place of the key is judged by a longer tag.
  EXPECT_EQ(meta_content("<meta " + repeated("'og:title'> ", 2000) + "'og:title' content=\"Last\">", "og:title"), "Last");
  // Each tag ends at the ">" right after its own key, so none reaches the "content=" past the last
  // one.
  EXPECT_EQ(meta_content("<meta " + repeated("'og:title'> ", 2000) + "content=\"Later\">", "og:title"), std::nullopt);
  // A value whose closing quote lies past the first place's ">", but inside a later one's tag.
  EXPECT_EQ(meta_content("<meta content='x \"og:title\"> y' \"og:title\">", "og:title"), "x \"og:title\"> y");
  // The value is 5000 spaces, blank once trimmed at every place, so there is no answer.
  EXPECT_EQ(meta_content("<meta content='" + std::string(5000, ' ') + "' " + words + ">", "og:title"), std::nullopt);
  EXPECT_EQ(tag_attribute("<img src='" + repeated("&amp;", 3000) + "'>", "src"), std::string(3000, '&'));
}

// Pages drawn at random from the markup the readers look for: the linear
// readers answer as the old ones did.
TEST(Html, ReadersAnswerAsTheOldOnes) {
  // A fixed seed makes every failure come back on each run; pages cycle from 1 to 40 pieces.
  std::mt19937 random(40);
  for (int i = 0; i < 30000; ++i) {
    const std::string page = test::random_page(random, 1 + i % 40);
    // ASSERT stops at the first page whose answers differ and prints that page.
    ASSERT_EQ(decode_entities(page), slow_decode_entities(page)) << page;
    ASSERT_EQ(meta_content(page, "og:title"), slow_meta_content(page, "og:title")) << page;
  }
}

TEST(PageText, CharsetFromTheContentTypeOrAnEarlyMeta) {
  // The charset name comes back lowered.
  EXPECT_EQ(content_type_charset("text/html; charset=ISO-8859-1"), "iso-8859-1");
  // The parameter name is matched in any case, spaces around "=" are allowed and quotes are
  // removed.
  EXPECT_EQ(content_type_charset("text/html;foo=bar; Charset = \"Shift_JIS\""), "shift_jis");
  // "charsetx" is no charset parameter, so nothing is found.
  EXPECT_EQ(content_type_charset("text/html; charsetx=koi8-r"), "");
  EXPECT_EQ(content_type_charset("text/html"), "");
  EXPECT_EQ(meta_charset("<head><META CharSet='KOI8-R'>"), "koi8-r");
  EXPECT_EQ(meta_charset(R"(<meta http-equiv="content-type" content="text/html; charset=windows-1251">)"),
            "windows-1251");
  EXPECT_EQ(meta_charset(std::string(1100, ' ') + "<meta charset=koi8-r>"), "");  // too late to count

  // The bytes are copied into a Bytes buffer before decoding.
  const auto text = [](std::string bytes, std::string_view charset) {
    return page_text(Bytes(bytes.begin(), bytes.end()), charset);
  };
  struct Case {
    std::string bytes;
    const char* charset;
    std::string want;
  } cases[] = {
      {"caf\xE9", "windows-1252", "caf\xC3\xA9"},
      {"\x93q\x94", "iso-8859-1", "\xE2\x80\x9Cq\xE2\x80\x9D"},  // read as Windows-1252, as browsers do
      {"<meta charset=koi8-r>\xD4", "", "<meta charset=koi8-r>\xD1\x82"},
      {"<meta charset=koi8-r>\xC3\xA9", "utf-8", "<meta charset=koi8-r>\xC3\xA9"},  // the header wins
      {"\xEF\xBB\xBF\xC3\xA9", "windows-1252", "\xC3\xA9"},                    // so does a byte order mark
      {"<meta charset=utf-16le>\xC3\xA9", "", "<meta charset=utf-16le>\xC3\xA9"},
      {"a\xFF" "b", "utf-8", "a\xEF\xBF\xBD" "b"},
      {"a\xE9" "b", "no-such-charset", "a\xEF\xBF\xBD" "b"},
      {"\x93\xFA\x80\x96\x7B\x93", "shift_jis", "\xE6\x97\xA5\xEF\xBF\xBD\xE6\x9C\xAC\xEF\xBF\xBD"},
      {"\x1B$B", "iso-2022-jp", ""},
  };
  // The table shows the header charset wins over a meta tag, a byte order mark wins over both, and
  // bytes that cannot be read become U+FFFD.
  for (const Case& c : cases) EXPECT_EQ(text(c.bytes, c.charset), c.want) << c.bytes << " as " << c.charset;
}

// 1500 copies of a two-byte letter are 3000 bytes; cutting at 1000 characters keeps 2000 bytes.
TEST(Html, PageTitleIsCutAtAThousandCharacters) {
  std::string e1500;
  for (int i = 0; i < 1500; ++i) e1500 += "\xC3\xA9";
  EXPECT_EQ(page_title("<title>" + e1500 + "</title>"), e1500.substr(0, 2000));
  // 999 letters and one four-byte emoji make 1000 characters, so the "b" is cut off and the emoji
  // is kept whole.
  EXPECT_EQ(page_title("<meta name='og:title' content='" + std::string(999, 'a') + "\xF0\x9F\x98\x80" + "b'>"),
            std::string(999, 'a') + "\xF0\x9F\x98\x80");
  // An og:title meta is preferred to the title tag.
  EXPECT_EQ(page_title("<meta name='og:title' content='Og'><title>Plain</title>"), "Og");
  EXPECT_EQ(page_title("<title>" + std::string(1000, 'z') + "</title>"), std::string(1000, 'z'));
  EXPECT_EQ(page_title("<p>none</p>"), std::nullopt);
}

// The 3x entry of srcset wins over src; a srcset with only empty entries falls back to src, and
// relative, data: or script links, or a tag without ">", give no answer.
TEST(DraggedHtml, ImageLinkFromSrcsetOrSrc) {
  struct Case {
    const char* html;
    Opt want;
  } cases[] = {
      {R"(<meta charset="utf-8"><img src="https://h.com/s.jpg" srcset="https://h.com/1.jpg 1x, https://h.com/2.jpg 2x, https://h.com/3.jpg 3x">)",
       "https://h.com/3.jpg"},
      {R"(<img srcset=" , ,," src="https://h.com/s.jpg">)", "https://h.com/s.jpg"},
      {R"(<img src="/relative.jpg">)", std::nullopt},
      {R"(<img src="data:image/png;base64,AAAA">)", std::nullopt},
      {R"(<IMG SRC="https://h.com/UP.JPG">)", "https://h.com/UP.JPG"},
      {R"(<p>no picture</p>)", std::nullopt},
      {R"(<img src="https://h.com/a.jpg")", std::nullopt},  // no ">"
      {R"(<img srcset="javascript:alert(1) 2x">)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(image_link_in_html(c.html), c.want) << c.html;
}

// Only https links on i.pinimg.com whose first segment is digits and "x" (even a bare "x") with
// more path after it get "736x"; every other link comes back as it was.
TEST(DraggedHtml, PinboardLinksAskForThe736Size) {
  struct Case {
    const char* link;
    const char* want;
  } cases[] = {
      {"https://i.pinimg.com/236x/ab/cd/ef.jpg", "https://i.pinimg.com/736x/ab/cd/ef.jpg"},
      {"https://i.pinimg.com/1200x/ab.jpg", "https://i.pinimg.com/736x/ab.jpg"},
      {"https://i.pinimg.com/x/ab.jpg", "https://i.pinimg.com/736x/ab.jpg"},
      {"https://i.pinimg.com/originals/ab.jpg", "https://i.pinimg.com/originals/ab.jpg"},
      {"https://i.pinimg.com/23a6x/ab.jpg", "https://i.pinimg.com/23a6x/ab.jpg"},
      {"https://i.pinimg.com/236x", "https://i.pinimg.com/236x"},
      {"http://i.pinimg.com/236x/ab.jpg", "http://i.pinimg.com/236x/ab.jpg"},
      {"https://example.com/236x/ab.jpg", "https://example.com/236x/ab.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(pinboard_rewrite(c.link), c.want) << c.link;
  // The rewrite is also applied to the link found in dragged HTML.
  EXPECT_EQ(image_link_in_html(R"(<img src="https://i.pinimg.com/236x/a/b.jpg">)"),
            "https://i.pinimg.com/736x/a/b.jpg");
}

// Leading Unicode white space is skipped and the word ends at the next one, a stray byte stays
// part of the word, and white space alone gives an empty word.
TEST(WebText, FirstWordAfterLeadingWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"  one two", "one"},
      {"\xE2\x80\x8A" "a.jpg\xE2\x80\xA8" "2x", "a.jpg"},  // hair space, line separator
      {"a\xFF" "b c", "a\xFF" "b"},                           // a stray byte belongs to the word
      {" \t ", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(first_word(text), want) << text;
}

}  // namespace
}  // namespace zelvo::web
