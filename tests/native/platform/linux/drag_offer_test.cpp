/*
 * Checks the Linux drag helpers on byte buffers alone, with no display. decode_drag_text turns
 * dropped text in UTF-8 or UTF-16 into UTF-8, read_drag_offer picks the image, HTML, URL and text
 * out of the offered types, and file_paths_from_uri_list keeps local file paths from a URI list.
 * Each test walks a table of named cases, and the name is printed with each failed expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/drag_offer.h"

namespace zelvo {
namespace {

// The characters are copied with no terminator added, so an embedded NUL is kept only when the
// view's length covers it, as in the "hi\0" case built with an explicit length of 3.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Each code unit becomes two bytes in the chosen order: U+00E9 gives E9 00 little-endian and 00 E9
// big-endian. A character above U+FFFF, such as U+1F600, is already a surrogate pair in the
// u16string and so gives four bytes.
std::vector<std::uint8_t> utf16(std::u16string_view s, bool little_endian, bool mark) {
  std::vector<std::uint8_t> out;
  auto put = [&](char16_t u) {
    if (little_endian) {
      out.push_back(u & 0xFF);
      out.push_back(u >> 8);
    } else {
      out.push_back(u >> 8);
      out.push_back(u & 0xFF);
    }
  };
  // The byte order mark U+FEFF leads when asked for: FF FE little-endian, FE FF big-endian.
  if (mark) put(0xFEFF);
  for (char16_t u : s) put(u);
  return out;
}

// The expected strings are UTF-8: a byte order mark and a trailing NUL are dropped, a lone
// surrogate or a malformed UTF-8 sequence becomes U+FFFD (EF BF BD), and little-endian UTF-16 with
// no mark is still expected to decode as UTF-16.
TEST(DragText, DecodesUtf8AndUtf16) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::string want;
  } cases[] = {
      {"utf-8", bytes("<img src=\"a\">caf\xC3\xA9"), "<img src=\"a\">caf\xC3\xA9"},
      {"utf-8 with mark", bytes("\xEF\xBB\xBFhi"), "hi"},
      {"utf-8 ending in NUL", bytes(std::string_view("hi\0", 3)), "hi"},
      {"utf-16le with mark", utf16(u"<b>caf\u00e9 \U0001F600</b>", true, true), "<b>caf\xC3\xA9 \xF0\x9F\x98\x80</b>"},
      {"utf-16be with mark", utf16(u"<i>x</i>", false, true), "<i>x</i>"},
      {"utf-16le without mark", utf16(u"<meta charset=utf-8><img>", true, false), "<meta charset=utf-8><img>"},
      {"utf-16le lone surrogate", utf16(u"a\xD800z", true, true), "a\xEF\xBF\xBDz"},
      {"invalid utf-8", bytes("a\xC3(b"), "a\xEF\xBF\xBD(b"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_drag_text(c.data), c.want) << c.name;
}

// The offered lists are out of preference order, so each result shows preference, not position:
// JPEG wins over PNG and TIFF, an empty JPEG falls through to PNG, _NETSCAPE_URL wins over
// text/uri-list with its title line cut, and UTF8_STRING wins over text/plain. DragContents is
// written as image, html, url, text.
TEST(DragOffer, ReadsEachPartFromItsPreferredType) {
  struct Case {
    const char* name;
    std::vector<OfferedData> offered;
    DragContents want;
  } cases[] = {
      {"nothing", {}, {}},
      {"jpeg before png before tiff",
       {{"image/tiff", bytes("II*\0t")}, {"image/png", bytes("png")}, {"image/jpeg", bytes("jpg")}},
       {DragImage{bytes("jpg"), "jpg"}, {}, {}, {}}},
      {"empty jpeg does not count",
       {{"image/jpeg", {}}, {"image/png", bytes("png")}},
       {DragImage{bytes("png"), "png"}, {}, {}, {}}},
      {"only tiff", {{"image/tiff", bytes("tif")}}, {DragImage{bytes("tif"), "tiff"}, {}, {}, {}}},
      {"firefox: html in utf-16, moz-url, text",
       {{"text/html", utf16(u"<img src=\"https://h.com/a.jpg\">", true, false)},
        {"text/x-moz-url", utf16(u"https://h.com/page\nA page", true, false)},
        {"text/plain;charset=utf-8", bytes("https://h.com/page")}},
       {std::nullopt, "<img src=\"https://h.com/a.jpg\">", "https://h.com/page", "https://h.com/page"}},
      {"chromium: netscape url and uri list",
       {{"_NETSCAPE_URL", bytes("https://h.com/n\nTitle")}, {"text/uri-list", bytes("https://h.com/u\r\n")}},
       {std::nullopt, std::nullopt, "https://h.com/n", std::nullopt}},
      {"uri list skips comments",
       {{"text/uri-list", bytes("# a comment\r\nhttps://h.com/1\r\nhttps://h.com/2\r\n")}},
       {std::nullopt, std::nullopt, "https://h.com/1", std::nullopt}},
      {"utf8 string before plain text",
       {{"text/plain", bytes("plain")}, {"UTF8_STRING", bytes("utf8")}},
       {std::nullopt, std::nullopt, std::nullopt, "utf8"}},
  };
  for (const Case& c : cases) {
    DragContents got = read_drag_offer(c.offered);
    // Presence is asserted first because the two checks below dereference want.image only once
    // got.image is known to be set.
    ASSERT_EQ(got.image.has_value(), c.want.image.has_value()) << c.name;
    if (got.image) {
      EXPECT_EQ(got.image->bytes, c.want.image->bytes) << c.name;
      EXPECT_EQ(got.image->ext, c.want.image->ext) << c.name;
    }
    EXPECT_EQ(got.html, c.want.html) << c.name;
    EXPECT_EQ(got.url, c.want.url) << c.name;
    EXPECT_EQ(got.text, c.want.text) << c.name;
  }
}

// Only file: URIs become paths: comment lines and other schemes are dropped, percent escapes are
// decoded (%20 becomes a space), the order of the list is kept, and an empty list gives no paths.
TEST(DragOffer, FilePathsFromAUriList) {
  EXPECT_EQ(file_paths_from_uri_list("file:///tmp/a%20b.jpg\r\n# note\r\nhttps://h.com/x.jpg\r\nfile:///tmp/c.png\r\n"),
            (std::vector<std::string>{"/tmp/a b.jpg", "/tmp/c.png"}));
  EXPECT_TRUE(file_paths_from_uri_list("").empty());
  // Only files of this machine: another host's path would name an unrelated local file.
  EXPECT_EQ(file_paths_from_uri_list("file://otherhost/tmp/a.png\r\nfile://localhost/tmp/b.png\r\n"
                                     "file://127.0.0.1/tmp/c.png\r\n"),
            (std::vector<std::string>{"/tmp/b.png"}));
  // A name that is not UTF-8 would not survive the page's JSON: it stays a
  // "file:" URI (plain ASCII) for import_paths and peek_images to turn back.
  EXPECT_EQ(file_paths_from_uri_list("file:///tmp/caf%E9.png\r\nfile:///tmp/caf%C3%A9.png\r\n"
                                     "file://localhost/tmp/d%FF/\r\n"),
            (std::vector<std::string>{"file:///tmp/caf%E9.png", "/tmp/caf\xc3\xa9.png", "file:///tmp/d%FF/"}));
}

}  // namespace
}  // namespace zelvo
