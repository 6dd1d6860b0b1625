/*
 * Looks up, types and unpacks the page files compiled into the program. find_page_asset matches a
 * request path exactly against the asset paths after dropping leading slashes. content_type_for
 * maps a file extension to a MIME type. decompress_page_asset inflates an asset's Brotli data into
 * a buffer of its recorded original size.
 */
#include "main/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace zelvo {

const PageAsset* find_page_asset(std::span<const PageAsset> assets, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // So "/" and "" both resolve to the page's entry file.
  if (path.empty()) path = "index.html";
  for (const PageAsset& a : assets)
    if (a.path == path) return &a;
  return nullptr;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> TYPES{{
      {"html", "text/html"},       {"htm", "text/html"},       {"js", "text/javascript"},
      {"mjs", "text/javascript"},  {"css", "text/css"},        {"json", "application/json"},
      {"txt", "text/plain"},       {"png", "image/png"},       {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},      {"gif", "image/gif"},       {"webp", "image/webp"},
      {"svg", "image/svg+xml"},    {"ico", "image/x-icon"},    {"ttf", "font/ttf"},
      {"otf", "font/otf"},         {"woff", "font/woff"},      {"woff2", "font/woff2"},
      {"wav", "audio/wav"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, as in "a.b/file", so that path has no
  // extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot + 1));
  // Matching ignores case: "LOGO.PNG" gives image/png.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : TYPES)
    if (e == ext) return type;
  return "application/octet-stream";
}

Result<std::string> decompress_page_asset(const PageAsset& asset) {
  std::string out(asset.original_size, '\0');
  std::size_t out_size = out.size();
  auto rc = BrotliDecoderDecompress(asset.size, asset.data, &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  // A decode that succeeds but yields fewer bytes than recorded is refused just like a failed one.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.original_size)
    return err("embedded page file " + std::string(asset.path) + " is damaged");
  return out;
}

}  // namespace zelvo
