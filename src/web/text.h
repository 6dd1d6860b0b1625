#pragma once
// Small text helpers of the web readers: a lower-cased copy whose byte
// positions match the original, the first word, and prefixes. White space,
// trimming and the lossy UTF-8 repair are the shared ones in main/unicode.h.
#include <string>
#include <string_view>

#include "core/unicode.h"

namespace zelvo::web {

// ASCII letters lowered, every other byte kept: positions found in the copy are
// positions in the original, which the readers take their values from.
std::string ascii_lower(std::string_view text);

// The first run of non-white-space characters; empty when there is none.
std::string_view first_word(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);

}  // namespace zelvo::web
