#pragma once
// A title made from a link, for a save whose page names none.
#include <string>
#include <string_view>

namespace zelvo {

// The last path segment, its escapes decoded (a byte that is no UTF-8 read as
// U+FFFD), without its extension, "-" and "_" read as spaces; "" when that is
// machine-made; the link's host when it is empty or longer than 80 bytes.
// Neither the query nor the fragment is read.
std::string title_from_url(std::string_view link);

}  // namespace zelvo
