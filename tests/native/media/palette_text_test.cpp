/*
 * Checks the stored palette text both ways. palette_json writes a JSON array of strings with no
 * spaces. parse_palette reads text back and gives an empty palette for anything that is not
 * exactly one array of strings.
 */
#include "media/palette_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::media {
namespace {

TEST(PaletteText, WritesCompactJson) {
  EXPECT_EQ(palette_json({}), "[]");
  EXPECT_EQ(palette_json({"#ff0000"}), "[\"#ff0000\"]");
  EXPECT_EQ(palette_json({"#ff0000", "#0000ff"}), "[\"#ff0000\",\"#0000ff\"]");
}

TEST(PaletteText, ReadsOnlyArraysOfStrings) {
  struct Case {
    const char* stored;
    std::vector<std::string> palette;
  } cases[] = {
      {"[]", {}},
      {R"(["#aabbcc","#010203"])", {"#aabbcc", "#010203"}},
      {" [ \"#aabbcc\" ,\n\"#ffffff\" ] ", {"#aabbcc", "#ffffff"}},
      {R"(["not a colour"])", {"not a colour"}},
      {R"(["caf\u00e9"])", {"caf\xc3\xa9"}},
      {"not json", {}},
      {R"({"a":"#ffffff"})", {}},
      {R"(["#ffffff", 3])", {}},
      {R"(["#ffffff"] trailing)", {}},
      {R"(["#ffffff"]])", {}},
      {"", {}},
      {"\"#ffffff\"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_palette(c.stored), c.palette) << c.stored;
}

}  // namespace
}  // namespace zelvo::media
