#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "web/html.h"
#include "web/image_link.h"
#include "web/links.h"
#include "web/text.h"

namespace zelvo::web {
namespace {

using Opt = std::optional<std::string>;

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

TEST(WebLinks, UrlOriginIsTheAuthority) {
  EXPECT_EQ(url_origin("https://www.example.com/a/b"), "www.example.com");
  EXPECT_EQ(url_origin("http://user@host:8080"), "user@host:8080");
  EXPECT_EQ(url_origin("example.com/path/x"), "example.com");
  EXPECT_EQ(url_origin("https://"), "");
}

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
      {"  ../a.png ", "https://h.com/p/q.html?x=1/2", "https://h.com/p/q.html?x=1/../a.png"},
      {"a.png", "https://h.com", "https://a.png"},
      {"javascript:alert(1)", "https://h.com/p/", "https://h.com/p/javascript:alert(1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_link(c.href, c.page), c.want) << c.href << " on " << c.page;
}

TEST(Html, DecodeEntitiesInOrder) {
  EXPECT_EQ(decode_entities("Tom &amp; Jerry &quot;x&quot; it&#39;s &lt;b&gt;"), "Tom & Jerry \"x\" it's <b>");
  EXPECT_EQ(decode_entities("&amp;lt;"), "<");  // doubly encoded less-than
  EXPECT_EQ(decode_entities("&nbsp;&#60;&eacute;"), "&nbsp;&#60;&eacute;");
}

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
  for (const Case& c : cases) EXPECT_EQ(tag_attribute(c.tag, c.name), c.want) << c.tag;
}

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
  EXPECT_EQ(image_link_in_html(R"(<img src="https://i.pinimg.com/236x/a/b.jpg">)"),
            "https://i.pinimg.com/736x/a/b.jpg");
}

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
