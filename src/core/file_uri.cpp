/*
 * Converts between local paths and "file:" URIs with GLib, so a path that is not UTF-8 crosses the
 * page's JSON as an ASCII URI and comes back as the same bytes.
 */
#include "core/file_uri.h"

#include <glib.h>

#include "core/unicode.h"

namespace zelvo {

std::optional<std::string> local_file_path(std::string_view uri) {
  const std::string text(uri);
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(text.c_str(), &host, nullptr);
  std::optional<std::string> out;
  // A relative path or another host gives none; both GLib strings are freed either way.
  if (path && path[0] == '/' && (!host || std::string_view(host) == "localhost")) out = path;
  g_free(host);
  g_free(path);
  return out;
}

std::string path_for_page(const std::string& path) {
  if (is_valid_utf8(path)) return path;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : path;
  g_free(uri);
  return out;
}

std::optional<std::string> path_from_page(const std::string& text) {
  if (text.rfind("file:", 0) == 0) return local_file_path(text);
  return text;
}

}  // namespace zelvo
