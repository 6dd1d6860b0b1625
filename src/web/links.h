#pragma once
// Web links as the program reads them: plain text tests, no URL parser. Every
// address that these answer begins with "http://" or "https://".
#include <string>
#include <string_view>

namespace zelvo::web {

// Trimmed, begins with "http://" or "https://" (lower case) and holds no white space.
bool is_web_link(std::string_view text);

// The authority of a link: after the first "://" up to the next "/", "?" or "#".
std::string url_origin(std::string_view link);

// An absolute link for an href, src or content value found on the page at
// page_link, as a browser resolves it (RFC 3986 5.2): "." and ".." segments
// taken out, the page's query and fragment no part of its folder. A value
// with a scheme other than http or https is read as a relative path, so the
// answer is always a web link.
std::string resolve_link(std::string_view href, std::string_view page_link);

// Each "%" and two hex digits as the byte they name; a "%" without them stays
// as it is. The bytes may be no UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace zelvo::web
