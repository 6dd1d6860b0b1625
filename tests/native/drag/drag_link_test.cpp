/*
 * Checks which link drag_link takes from drag contents: a picture URL from the HTML first, then
 * the dragged link, then the plain text, each trimmed. A candidate is skipped when it is relative,
 * a data: or file: URL, or has a capitalised scheme, and the next source is tried.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drag/drag_link.h"

namespace zelvo {
namespace {

TEST(DragLink, PicksTheHtmlPictureThenTheLinkThenTheText) {
  // When srcset is present, its last candidate (3x) wins over src. The 236x path segment is
  // rewritten to 736x only for a URL taken from the HTML.
  struct Case {
    const char* name;
    DragContents contents;
    std::optional<std::string> want;
  } cases[] = {
      {"srcset's last candidate",
       {std::nullopt,
        R"(<img srcset="https://h.com/s.jpg 1x, https://h.com/m.jpg 2x, https://h.com/l.jpg 3x" src="https://h.com/s.jpg">)",
        "https://h.com/page", std::nullopt},
       "https://h.com/l.jpg"},
      {"relative src falls through to the link",
       {std::nullopt, R"(<img src="/a.jpg">)", "  https://h.com/page  ", std::nullopt}, "https://h.com/page"},
      {"data src falls through to the text",
       {std::nullopt, R"(<img src="data:image/png;base64,AA">)", "file:///tmp/x", " https://h.com/t "},
       "https://h.com/t"},
      {"pinboard link from html is rewritten",
       {std::nullopt, R"(<img src="https://i.pinimg.com/236x/a.jpg">)", std::nullopt, std::nullopt},
       "https://i.pinimg.com/736x/a.jpg"},
      {"pinboard link from the url is left alone",
       {std::nullopt, std::nullopt, "https://i.pinimg.com/236x/a.jpg", std::nullopt},
       "https://i.pinimg.com/236x/a.jpg"},
      {"text that is no link", {std::nullopt, std::nullopt, std::nullopt, "just words"}, std::nullopt},
      {"capitalised scheme", {std::nullopt, std::nullopt, "HTTPS://h.com/a", std::nullopt}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  // A case with no usable source anywhere, including the empty one, expects nullopt.
  for (const Case& c : cases) EXPECT_EQ(drag_link(c.contents), c.want) << c.name;
}

}  // namespace
}  // namespace zelvo
