#pragma once
// Local files named by "file:" URIs, for every area that takes file addresses
// from outside: the file dialog, the clipboard, a drag and the page.
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// The path of a "file:" URI with an empty or "localhost" host; none for any
// other address, and for a file on another host (its path would name an
// unrelated file here).
std::optional<std::string> local_file_path(std::string_view uri);

// A path as the page can carry it: the path itself when it is valid UTF-8,
// otherwise its "file:" URI, which is plain ASCII (the page's JSON would turn
// the other bytes into U+FFFD).
std::string path_for_page(const std::string& path);

// A path the page sent back: a "file:" URI is turned back into its path (none
// when it names no local file); anything else is the path itself.
std::optional<std::string> path_from_page(const std::string& text);

}  // namespace zelvo
