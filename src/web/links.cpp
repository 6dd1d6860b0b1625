/*
 * Small link helpers for web imports: a web-link test, the host part of a link, relative-reference
 * resolution against a page's link, and percent decoding. resolve_link splits both the page link
 * and the reference with split_reference, picks authority, path and query from one of them, and
 * cleans merged paths with remove_dot_segments.
 */
#include "web/links.h"

#include <optional>

#include "core/unicode.h"
#include "web/text.h"

namespace zelvo::web {
namespace {

// A link split as RFC 3986 reads it; a part that is absent is none, which is
// not the same as an empty one ("a?" has an empty query).
struct LinkParts {
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// `link` without its scheme ("//host/path?q#f", or a relative reference).
LinkParts split_reference(std::string_view link) {
  LinkParts parts;
  // The fragment is cut first because '#' ends the query; the query is cut before the authority
  // because '?' ends it too. Example: "//h/p?q#f" gives authority "h", path "/p", query "q",
  // fragment "f".
  if (auto hash = link.find('#'); hash != std::string_view::npos) {
    parts.fragment = link.substr(hash + 1);
    link = link.substr(0, hash);
  }
  if (auto mark = link.find('?'); mark != std::string_view::npos) {
    parts.query = link.substr(mark + 1);
    link = link.substr(0, mark);
  }
  if (starts_with(link, "//")) {
    const std::size_t end = link.find('/', 2);
    parts.authority = link.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    link = end == std::string_view::npos ? std::string_view() : link.substr(end);
  }
  parts.path = link;
  return parts;
}

// RFC 3986 5.2.4: "." and ".." segments taken out of a path.
std::string remove_dot_segments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (starts_with(in, "../")) {
      in.remove_prefix(3);
    } else if (starts_with(in, "./")) {
      in.remove_prefix(2);
    } else if (starts_with(in, "/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (starts_with(in, "/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const std::size_t last = out.rfind('/');
      // Drops the last output segment with its slash, or everything when out holds no '/'. Trace
      // of "/a/b/../c/./d": out "/a", "/a/b", back to "/a", then "/a/c", then "/a/c/d".
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // Copies one segment with its leading slash, up to the next '/'.
      const std::size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in = next == std::string_view::npos ? std::string_view() : in.substr(next);
    }
  }
  return out;
}

}  // namespace

bool is_web_link(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (!starts_with(t, "http://") && !starts_with(t, "https://")) return false;
  // A link with white space inside it, even after trimming, is not taken as a web link.
  return !has_white_space(t);
}

std::string url_origin(std::string_view link) {
  std::string_view rest = link;
  if (auto p = rest.find("://"); p != std::string_view::npos) rest = rest.substr(p + 3);
  return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

// RFC 3986 5.2.2, for a page whose link is a web link.
std::string resolve_link(std::string_view href, std::string_view page_link) {
  std::string_view h = trim_white_space(href);
  std::string_view scheme = starts_with(page_link, "http://") ? "http" : "https";
  if (starts_with(h, "http://") || starts_with(h, "https://")) {
    scheme = h.substr(0, h.find(':'));
    // Leaving the ':' off the prefix makes h start with "//", so split_reference reads its
    // authority.
    h.remove_prefix(scheme.size() + 1);
  }
  const std::size_t after_scheme = page_link.find("://");
  // Skipping one character past "://" in the same way leaves "//host...", which split_reference
  // reads as the authority.
  const LinkParts base =
      split_reference(after_scheme == std::string_view::npos ? page_link : page_link.substr(after_scheme + 1));
  const LinkParts ref = split_reference(h);

  std::string_view authority = base.authority.value_or("");
  std::string path;
  std::optional<std::string_view> query = ref.query;
  if (ref.authority) {
    authority = *ref.authority;
    path = remove_dot_segments(ref.path);
  } else if (ref.path.empty()) {
    path = base.path;
    // An empty reference keeps the page's path and, when it has no query of its own, the page's
    // query; the page's fragment is never carried over.
    if (!query) query = base.query;
  } else if (ref.path.front() == '/') {
    path = remove_dot_segments(ref.path);
  } else {
    // The page's folder: up to its last "/", which its query and fragment never hold.
    std::string merged = base.authority && base.path.empty()
                             ? std::string("/")
                             : std::string(base.path.substr(0, base.path.rfind('/') + 1));
    merged += ref.path;
    path = remove_dot_segments(merged);
  }

  std::string out = std::string(scheme) + "://" + std::string(authority) + path;
  if (query) out += "?" + std::string(*query);
  if (ref.fragment) out += "#" + std::string(*ref.fragment);
  return out;
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded, into one raw byte; "%zz" stays as it is,
    // and '+' is not turned into a space.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace zelvo::web
