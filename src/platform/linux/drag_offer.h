#pragma once
// Reading the data that a drag offers (one block of bytes per target type, as
// the window system hands them over) into DragContents. Pure functions, so the
// window layer only gathers bytes and every format rule is tested here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drag_contents.h"

namespace zelvo {

struct OfferedData {
  std::string target;  // the type as offered: "text/html", "image/png", "UTF8_STRING", ...
  std::vector<std::uint8_t> data;
};

// The target types worth asking a drag for, in the order of preference within
// each part: pictures, HTML, links (a browser's link types, then a URI list),
// plain text.
const std::vector<std::string>& drag_targets_wanted();

// Pictures: the first non-empty of image/jpeg, image/png, image/tiff. HTML and
// text in UTF-8 or UTF-16 (a byte-order mark, or the zero bytes of ASCII text
// in UTF-16, tell which), invalid sequences replaced. The link: the first line
// of text/x-moz-url or _NETSCAPE_URL, else the first entry of text/uri-list.
DragContents read_drag_offer(const std::vector<OfferedData>& offered);

// Text bytes of a drag as UTF-8 (see read_drag_offer).
std::string decode_drag_text(const std::vector<std::uint8_t>& data);

// The file paths of a text/uri-list, in list order, as the page carries them
// (path_for_page: a path that is not UTF-8 stays a "file:" URI). Only files of
// this machine (local_file_path: no host or "localhost"); comments skipped;
// percent-escapes decoded.
std::vector<std::string> file_paths_from_uri_list(std::string_view uri_list);

}  // namespace zelvo
