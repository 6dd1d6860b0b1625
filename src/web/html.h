#pragma once
// Forgiving readers of HTML text. None parses HTML: each searches a lower-cased
// copy for fixed markers and takes values from the same positions of the text
// it was given, so values keep their letter case.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::web {

// &amp; &quot; &#39; &lt; &gt;, in that order, each over the result of the one before.
std::string decode_entities(std::string_view text);

// The page's <title>, trimmed and decoded; none when missing or empty.
std::optional<std::string> html_title(std::string_view page);

// The content of the <meta> tag whose quoted attribute value is `key` (lower case,
// such as "og:image"), trimmed and decoded; none when no such tag has one.
std::optional<std::string> meta_content(std::string_view page, std::string_view key);

// Titles taken from a page are cut to this many characters: a page may hold
// megabytes in its title, and the title goes with the save into every listing.
inline constexpr std::size_t PAGE_TITLE_MAX_CHARS = 1000;

// The page's og:title, else its <title>, cut at PAGE_TITLE_MAX_CHARS on a
// character boundary; none when it has neither.
std::optional<std::string> page_title(std::string_view page);

// The value of attribute `name` (lower case) in the text of one tag, with only
// "&amp;" decoded; may be empty. None when the tag has no such attribute.
std::optional<std::string> tag_attribute(std::string_view tag, std::string_view name);

}  // namespace zelvo::web
