#pragma once
// The text of a downloaded HTML page as UTF-8, whatever charset it came in.
#include <string>
#include <string_view>

#include "web/http_client.h"

namespace zelvo::web {

// The charset parameter of a Content-Type value, unquoted, trimmed and in
// ASCII lower case; empty when there is none.
std::string content_type_charset(std::string_view content_type);

// The charset that a <meta charset=…> or a <meta http-equiv content="…;
// charset=…"> in the first 1024 bytes names; empty when none does.
std::string meta_charset(std::string_view page);

// The page converted to UTF-8 from `charset` (the content type's), else from
// the one an early <meta> names. A page in UTF-8, or in a charset that cannot
// be converted from, is read as UTF-8 with each bad byte made U+FFFD; so is
// each byte that the charset has no character for.
std::string page_text(const Bytes& body, std::string_view charset);

}  // namespace zelvo::web
