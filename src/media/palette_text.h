#pragma once
// A palette as the library stores it: the compact JSON array of its colour
// texts, e.g. ["#aabbcc","#112233"], written and read back here together.
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::media {

// Compact JSON array text of the palette, "[]" when empty.
std::string palette_json(const std::vector<std::string>& palette);

// A stored palette text: the strings of a JSON array of strings, unchanged;
// anything else (bad JSON, another type, a non-string element) is empty.
std::vector<std::string> parse_palette(std::string_view text);

}  // namespace zelvo::media
