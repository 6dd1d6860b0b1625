#pragma once
// Unicode on UTF-8 text, for every area: reading and writing code points, the
// validity check and the lossy repair, white space as Unicode defines it (the
// White_Space property), trimming and splitting on it, lower case and the
// composed normal form.
//
// Bytes that are not UTF-8 are read one at a time: each byte that starts no
// well-formed sequence stands for one U+FFFD, which is not white space.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// One UTF-8 sequence read from a text. `size` is its length in bytes, 0 when
// the bytes are no well-formed sequence: a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate or a value past U+10FFFF.
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t size = 0;

  // Bytes to the next character: the sequence, or the one byte that starts none.
  std::size_t step() const { return size == 0 ? 1 : size; }
};

// The sequence that starts at text[at]; `at` is before the end.
Utf8Char decode_utf8(std::string_view text, std::size_t at);

// The code points of the text, with U+FFFD for each byte that starts no
// well-formed sequence.
std::vector<char32_t> decode_utf8_lossy(std::string_view text);

// Bytes the code point takes in UTF-8 (1 to 4).
std::size_t utf8_size(char32_t c);

// Appends a Unicode scalar value (no surrogate, at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Whether the whole text is well-formed UTF-8. NUL is valid (GLib's validator
// refuses it).
bool is_valid_utf8(std::string_view text);

// The text with each byte that starts no well-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Whether the text holds any white space character.
bool has_white_space(std::string_view text);

// The text without white space at either end.
std::string_view trim_white_space(std::string_view text);

// The runs of characters between white space; never an empty word.
std::vector<std::string_view> split_words(std::string_view text);

// The full lower-case mapping of the whole text, the same in every locale (İ
// becomes i and a combining dot; no language's own rules). Capital sigma
// becomes final sigma when a cased letter comes before it and none after it,
// case-ignorable characters passed over, and small sigma otherwise. Bytes that
// are no UTF-8 are kept as they are.
std::string unicode_lower(std::string_view text);

// The text in Unicode Normalization Form C (canonical composition): "e" and a
// combining acute accent become "é", as typed text usually is. Bytes that are
// no UTF-8 are kept as they are.
std::string unicode_nfc(std::string_view text);

// False when the text is surely in that form already (unicode_nfc would give
// it back as it is); a quick check, with no copy.
bool may_change_in_nfc(std::string_view text);

}  // namespace zelvo
