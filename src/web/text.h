#pragma once
// Small text helpers of the web readers: Unicode white space on UTF-8 text and
// a lower-cased copy whose byte positions match the original.
#include <string>
#include <string_view>

namespace zelvo::web {

// Whether a code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Whether the UTF-8 text holds any white space character.
bool has_unicode_space(std::string_view text);

// The text without white space at either end.
std::string_view trim(std::string_view text);

// ASCII letters lowered, every other byte kept: positions found in the copy are
// positions in the original, which the readers take their values from.
std::string ascii_lower(std::string_view text);

// The first run of non-white-space characters; empty when there is none.
std::string_view first_word(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);

// The bytes read as UTF-8, with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace zelvo::web
