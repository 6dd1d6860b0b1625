#pragma once
// Unicode text rules shared by the saves commands: UTF-8 checks, white space
// as Unicode defines it, and the lower-case key by which tag names sort.
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

bool is_valid_utf8(std::string_view text);

// The Unicode White_Space property.
bool is_unicode_space(char32_t c);

// White space removed from both ends (text is valid UTF-8).
std::string_view trim_unicode(std::string_view text);

// Words separated by runs of white space; never an empty word.
std::vector<std::string_view> split_unicode_words(std::string_view text);

// The full Unicode lower-case mapping of the whole text (final sigma included).
std::string unicode_lower(std::string_view text);

}  // namespace zelvo
