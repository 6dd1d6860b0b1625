#pragma once
// Encoding pictures into memory. Failure texts contain "format".
#include <span>

#include "core/result.h"
#include "media/picture.h"

namespace zelvo::media {

// Converted to 8-bit RGB first (alpha dropped, no blending). quality 1..100.
Result<Bytes> encode_jpeg(const Picture& picture, int quality);

// In the picture's own colour type and bit depth; fast compression, adaptive filtering.
Result<Bytes> encode_png(const Picture& picture);

// 8-bit RGBA pixels as PNG (a pasted clipboard picture).
Result<Bytes> encode_png_rgba(const PixelBuffer& pixels);

// A TIFF original as PNG for the picture server (the web view shows no TIFF);
// orientation applied, first page only.
Result<Bytes> render_tiff_as_png(std::span<const std::uint8_t> tiff_bytes);

}  // namespace zelvo::media
