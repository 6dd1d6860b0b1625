#pragma once
// A title made from a link, for a save whose page names none.
#include <string>
#include <string_view>

namespace zelvo {

// The last path segment without its extension, "-" and "_" read as spaces;
// "" when that is machine-made; the link's host when it is empty or longer
// than 80 bytes. No percent-encoding is decoded.
std::string title_from_url(std::string_view link);

}  // namespace zelvo
