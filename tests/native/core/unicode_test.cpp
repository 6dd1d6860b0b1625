/*
 * Checks the UTF-8 helpers, covering validation, lossy repair, decoding and encoding, White_Space
 * trimming and word splitting, lower-casing and NFC composition, against a table of chosen texts
 * and against every Unicode scalar value. Trimming and splitting keep invalid bytes in place,
 * while utf8_lossy turns each byte of an invalid sequence into U+FFFD. Composition is also
 * compared scalar by scalar with GLib's g_utf8_normalize as the reference.
 */
#include "core/unicode.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo {
namespace {

// U+FFFD in UTF-8.
const std::string R = "\xEF\xBF\xBD";

// Every White_Space character, in code point order.
const std::string ALL_WHITE =
    "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A"
    "\u2028\u2029\u202F\u205F\u3000";

// Each row runs every function on the same text, so one row shows how a single input is seen by
// validation, repair, trimming, splitting, white-space detection and lower-casing alike.
TEST(Unicode, TextFunctionsCaseByCase) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
    std::string lossy;
    std::string trimmed;
    std::vector<std::string> words;
    // Words are the pieces between runs of White_Space; an empty or all-white text has none.
    bool has_white;
    std::optional<std::string> lower;  // checked on valid text only
  } cases[] = {
      {"empty", "", true, "", "", {}, false, ""},
      {"ascii words", "  Hello  World\t", true, "  Hello  World\t", "Hello  World", {"Hello", "World"}, true,
       "  hello  world\t"},
      {"every White_Space character separates", "a" + ALL_WHITE + "b", true, "a" + ALL_WHITE + "b",
       "a" + ALL_WHITE + "b", {"a", "b"}, true, "a" + ALL_WHITE + "b"},
      {"every White_Space character is trimmed", ALL_WHITE, true, ALL_WHITE, "", {}, true, ALL_WHITE},
      // Zero-width space, byte order mark, Mongolian vowel separator, soft hyphen.
      {"look-alikes are not white space", "\u200Bx\uFEFF\u180E\u00AD", true, "\u200Bx\uFEFF\u180E\u00AD",
       "\u200Bx\uFEFF\u180E\u00AD", {"\u200Bx\uFEFF\u180E\u00AD"}, false, "\u200Bx\uFEFF\u180E\u00AD"},
      {"NUL is valid", std::string("a\0B", 3), true, std::string("a\0B", 3), std::string("a\0B", 3),
       {std::string("a\0B", 3)}, false, std::string("a\0b", 3)},
      {"two-, three- and four-byte characters", "caf\u00E9 \u6F22\U0001F338", true, "caf\u00E9 \u6F22\U0001F338",
       "caf\u00E9 \u6F22\U0001F338", {"caf\u00E9", "\u6F22\U0001F338"}, true, "caf\u00E9 \u6F22\U0001F338"},
      {"a stray byte", "a\xFF b", false, "a" + R + " b", "a\xFF b", {"a\xFF", "b"}, true, std::nullopt},
      {"a stray byte stops the trim", " \xFF ", false, " " + R + " ", "\xFF", {"\xFF"}, true, std::nullopt},
      {"each byte of a sequence cut short is one U+FFFD", "a\xE2\x82", false, "a" + R + R, "a\xE2\x82",
       {"a\xE2\x82"}, false, std::nullopt},
      {"a lead byte before a byte that continues nothing", "a\xC3(b", false, "a" + R + "(b", "a\xC3(b",
       {"a\xC3(b"}, false, std::nullopt},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", false, R + R + R + R + R, "\xC0\xAF\xE0\x80\xAF",
       {"\xC0\xAF\xE0\x80\xAF"}, false, std::nullopt},
      {"a surrogate", "\xED\xA0\x80", false, R + R + R, "\xED\xA0\x80", {"\xED\xA0\x80"}, false, std::nullopt},
      {"past U+10FFFF", "\xF4\x90\x80\x80\xF5", false, R + R + R + R + R, "\xF4\x90\x80\x80\xF5",
       {"\xF4\x90\x80\x80\xF5"}, false, std::nullopt},
      // A loose reader takes C2's place for 82 and reads U+0085 here.
      {"continuation bytes are never white space", "x\x82\x85", false, "x" + R + R, "x\x82\x85", {"x\x82\x85"},
       false, std::nullopt},
      {"white space after a broken sequence is trimmed", "x\xE2\x80\u3000", false, "x" + R + R + "\u3000",
       "x\xE2\x80", {"x\xE2\x80"}, true, std::nullopt},
      {"lower case of accented capitals", "\u00C9T\u00C9", true, "\u00C9T\u00C9", "\u00C9T\u00C9",
       {"\u00C9T\u00C9"}, false, "\u00E9t\u00E9"},
      {"sigma is final only at the end of a word", "\u039F\u0394\u039F\u03A3 \u03A3\u0391", true,
       "\u039F\u0394\u039F\u03A3 \u03A3\u0391", "\u039F\u0394\u039F\u03A3 \u03A3\u0391",
       {"\u039F\u0394\u039F\u03A3", "\u03A3\u0391"}, true, "\u03BF\u03B4\u03BF\u03C2 \u03C3\u03B1"},
      // Sigma is final only with a cased letter before it and none after it;
      // case-ignorable characters (apostrophe, combining marks) are passed over.
      {"a sigma on its own is not final", "\u03A3", true, "\u03A3", "\u03A3", {"\u03A3"}, false, "\u03C3"},
      {"a sigma before a digit is not final", "\u03A31", true, "\u03A31", "\u03A31", {"\u03A31"}, false,
       "\u03C31"},
      {"a sigma after a digit is not final", "1\u03A3", true, "1\u03A3", "1\u03A3", {"1\u03A3"}, false,
       "1\u03C3"},
      {"a sigma ending a word is final", "\u039F\u0394\u039F\u03A3", true, "\u039F\u0394\u039F\u03A3",
       "\u039F\u0394\u039F\u03A3", {"\u039F\u0394\u039F\u03A3"}, false, "\u03BF\u03B4\u03BF\u03C2"},
      {"a sigma ending the first of two words is final", "\u039F\u0394\u039F\u03A3 \u0391\u0392", true,
       "\u039F\u0394\u039F\u03A3 \u0391\u0392", "\u039F\u0394\u039F\u03A3 \u0391\u0392",
       {"\u039F\u0394\u039F\u03A3", "\u0391\u0392"}, true, "\u03BF\u03B4\u03BF\u03C2 \u03B1\u03B2"},
      {"a sigma between letters is not final", "\u0391\u03A3\u0391", true, "\u0391\u03A3\u0391",
       "\u0391\u03A3\u0391", {"\u0391\u03A3\u0391"}, false, "\u03B1\u03C3\u03B1"},
      {"a sigma before a digit after a letter is final", "\u0391\u03A31", true, "\u0391\u03A31",
       "\u0391\u03A31", {"\u0391\u03A31"}, false, "\u03B1\u03C21"},
      {"a letter after an apostrophe keeps the sigma small", "\u0391\u03A3'\u0391", true,
       "\u0391\u03A3'\u0391", "\u0391\u03A3'\u0391", {"\u0391\u03A3'\u0391"}, false,
       "\u03B1\u03C3'\u03B1"},
      {"an apostrophe and a mark before the sigma are passed over", "\u0391\u0301'\u03A3", true,
       "\u0391\u0301'\u03A3", "\u0391\u0301'\u03A3", {"\u0391\u0301'\u03A3"}, false,
       "\u03B1\u0301'\u03C2"},
      {"two sigmas: the first has a cased letter after it", "\u0391\u03A3\u03A3", true, "\u0391\u03A3\u03A3",
       "\u0391\u03A3\u03A3", {"\u0391\u03A3\u03A3"}, false, "\u03B1\u03C3\u03C2"},
      {"cased signs that are not letters lower-case too", "\u216B\u24B6\u03A3", true, "\u216B\u24B6\u03A3",
       "\u216B\u24B6\u03A3", {"\u216B\u24B6\u03A3"}, false, "\u217B\u24D0\u03C2"},
      {"full mapping: dotted I becomes two code points", "\u0130\u1E9E", true, "\u0130\u1E9E", "\u0130\u1E9E",
       {"\u0130\u1E9E"}, false, "i\u0307\u00DF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    EXPECT_EQ(utf8_lossy(c.text), c.lossy);
    // Whatever the input, the repaired text must itself be valid UTF-8.
    EXPECT_TRUE(is_valid_utf8(c.lossy));
    std::string reencoded;
    // Lossy decoding followed by re-encoding must give the same bytes as utf8_lossy; for example,
    // "a\xE2\x82" decodes to 'a', U+FFFD, U+FFFD.
    for (char32_t cp : decode_utf8_lossy(c.text)) append_utf8(reencoded, cp);
    EXPECT_EQ(reencoded, c.lossy);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
    std::vector<std::string> words;
    for (std::string_view w : split_words(c.text)) words.emplace_back(w);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(has_white_space(c.text), c.has_white);
    // Cases with invalid bytes set lower to nullopt, so lower-casing is only checked on valid
    // text.
    if (c.lower) {
      EXPECT_EQ(unicode_lower(c.text), *c.lower);
    }
  }
}

// Walks all 1,112,064 scalar values: each must encode to utf8_size(c) bytes, decode back to itself
// with the same length, and be white exactly when it is in the list.
TEST(Unicode, EveryScalarValueRoundTripsAndOnlyTheListedOnesAreWhite) {
  // The 25 White_Space code points, the same ones ALL_WHITE spells out.
  const std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                       0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                       0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::optional<char32_t> first_bad;
  std::size_t white_seen = 0;
  // The loop stops at the first failure, so the report names one code point instead of flooding
  // the output.
  for (char32_t c = 0; c <= 0x10FFFF && !first_bad; ++c) {
    // Surrogates U+D800 to U+DFFF are not scalar values and have no UTF-8 form, so they are
    // skipped.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s;
    append_utf8(s, c);
    const Utf8Char back = decode_utf8(s, 0);
    const bool listed = std::find(white.begin(), white.end(), c) != white.end();
    if (s.size() != utf8_size(c) || back.code_point != c || back.size != s.size() || is_white_space(c) != listed)
      first_bad = c;
    if (is_white_space(c)) ++white_seen;
  }
  EXPECT_FALSE(first_bad) << "first code point that fails: U+" << std::hex << std::uppercase
                          << static_cast<std::uint32_t>(first_bad.value_or(0));
  EXPECT_EQ(white_seen, white.size());
}

TEST(Unicode, ComposedFormCaseByCase) {
  // Each text composes to the form given, composing that again changes
  // nothing, and the quick check answers "maybe", never "no", for a text
  // that changes.
  auto composes = [](const char* what, const std::string& text, const std::string& composed) {
    SCOPED_TRACE(what);
    EXPECT_EQ(unicode_nfc(text), composed);
    EXPECT_EQ(unicode_nfc(composed), composed) << "composing is done once";
    if (text != composed) EXPECT_TRUE(may_change_in_nfc(text));
  };
  // Already composed Latin, Cyrillic, CJK and a Hangul syllable; used both as a case that must not
  // change and as quick-check input.
  const std::string mixed_scripts = "Caf\u00E9 \u041C\u043E\u0441\u043A\u0432\u0430 \u6F22\uAC00";
  composes("ascii", "Cafe au lait", "Cafe au lait");
  composes("already composed", mixed_scripts, mixed_scripts);
  composes("a letter and its accent", "Cafe\u0301", "Caf\u00E9");
  composes("two accents on one letter", "e\u0302\u0301 o\u0308\u0304", "\u1EBF \u022B");
  composes("marks put in canonical order first", "q\u0307\u0323 a\u0323\u0302", "q\u0323\u0307 \u1EAD");
  composes("a mark with nothing to join stays", "\u0301a x\u0301", "\u0301a x\u0301");
  // Leading jamo U+1100, vowel U+1161 and trailing U+11A8 combine into the single syllable U+AC01.
  composes("Hangul jamo become a syllable", "\u1100\u1161\u11A8", "\uAC01");
  composes("a singleton takes its one replacement", "\u212B \u2126", "\u00C5 \u03A9");
  // U+0958 is excluded from composition, so its decomposition U+0915 U+093C is left as it is.
  composes("an excluded composite stays decomposed", "\u0958", "\u0915\u093C");
  composes("a joining vowel sign that is no mark", "\u0B47\u0B3E", "\u0B4B");
  composes("NUL is kept between pieces", std::string("e\u0301\0e\u0301", 7), std::string("\u00E9\0\u00E9", 5));
  // Stray bytes split the text into runs; the e and acute between \xFF and \xC3 still compose to
  // U+00E9.
  composes("bytes that are no UTF-8 are kept", "a\xFF" "e\u0301\xC3", "a\xFF\u00E9\xC3");
  // Text with nothing to compose passes the quick check, in any script.
  for (const std::string& text : {std::string("Cafe au lait"), mixed_scripts, std::string("\u00C5 \u03A9 \uAC01")})
    EXPECT_FALSE(may_change_in_nfc(text)) << text;
}

// The text is composed in pieces that start at characters nothing can change:
// composing each scalar value's decomposed form, alone and after a letter
// that may join it, gives what composing the whole text at once gives.
TEST(Unicode, ComposingInPiecesMatchesComposingTheWhole) {
  // This is the reference NFC; GLib returns null for invalid UTF-8, which becomes an empty string
  // here.
  auto whole = [](const std::string& text) {
    gchar* out = g_utf8_normalize(text.data(), gssize(text.size()), G_NORMALIZE_NFC);
    std::string s = out ? out : "";
    g_free(out);
    return s;
  };
  std::optional<char32_t> first_bad;
  // Starts at U+0001. Each scalar value is decomposed with GLib's NFD, and unicode_nfc of each
  // test text must match GLib's NFC of that text.
  for (char32_t c = 1; c <= 0x10FFFF && !first_bad; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string one;
    append_utf8(one, c);
    gchar* nfd = g_utf8_normalize(one.data(), gssize(one.size()), G_NORMALIZE_NFD);
    std::string decomposed = nfd;
    g_free(nfd);
    // There are three contexts: the decomposed form alone, between ASCII letters a leading mark
    // may join, and after leading jamo U+1100 with a combining acute following. Together they
    // exercise Hangul joining and mark reordering at the edges of a piece.
    for (const std::string& text : {decomposed, "a" + decomposed + "b", "\u1100" + decomposed + "\u0301"})
      if (unicode_nfc(text) != whole(text)) first_bad = c;
  }
  EXPECT_FALSE(first_bad) << "first code point that fails: U+" << std::hex << std::uppercase
                          << static_cast<std::uint32_t>(first_bad.value_or(0));
}

}  // namespace
}  // namespace zelvo
