#pragma once
// Finding pictures among dropped paths: extensions, hidden entries and the
// folder walk. Paths are byte strings as the file system gives them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// Folders are entered up to this depth below a given one (which has depth 0).
inline constexpr int MAX_WALK_DEPTH = 8;
inline constexpr const char* TOO_DEEP_TEXT = "more than 8 folders deep";

// The last part of a path ("a/b.png" → "b.png"); none for "/", "." or "..".
std::optional<std::string> path_file_name(std::string_view path);

// The extension of the path's last part in ASCII lower case ("photo.JPG" → "jpg");
// empty when there is none, the name starts with its only dot, or it is not UTF-8.
std::string lower_ext(std::string_view path);

// jpg, png, gif, bmp, tif, jpeg, webp, tiff, heic, heif, avif.
bool is_importable_ext(std::string_view path);

// True when the path's last part is a valid UTF-8 name starting with ".".
bool is_hidden_path(std::string_view path);

// Appends the pictures under path in walk order: hidden entries skipped at
// every level, symbolic links followed, each folder's entries in byte order
// of their names, nothing deeper than MAX_WALK_DEPTH, and no folder entered
// twice (known by its device and inode), so a link back to a folder adds
// nothing. Unreadable entries and missing paths add nothing. Each folder not
// entered, too deep or not listable, is appended to `not_entered` as an
// import failure: its path from the given folder's own name on ("drop/a/b"),
// ": " and why (TOO_DEEP_TEXT, or the system's error text).
void collect_image_files(const std::string& path, int depth, std::vector<std::string>& files,
                         std::vector<std::string>& not_entered);

}  // namespace zelvo
