#pragma once
// The page's files as they are embedded in the executable: each one compressed
// with brotli at build time, looked up by its path under the page's origin.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zelvo {

struct PageAsset {
  std::string_view path;  // relative, e.g. "index.html", "assets/fonts/Geist-Variable.ttf"
  const unsigned char* data;  // brotli stream
  std::size_t size;
  std::size_t original_size;
};

// Every embedded page file (generated at build time).
std::span<const PageAsset> embedded_page_assets();

// The asset at a request path ("/" and "" mean the page, "index.html"), or nullptr.
const PageAsset* find_page_asset(std::span<const PageAsset> assets, std::string_view path);

// The content type that a file is served with, chosen by its extension.
std::string_view content_type_for(std::string_view path);

// The asset's original bytes.
Result<std::string> decompress_page_asset(const PageAsset& asset);

}  // namespace zelvo
