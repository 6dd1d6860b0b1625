#pragma once
// libvips glue shared by the media sources. Not part of the public interface:
// nothing outside src/media includes vips.
#include <vips/vips8>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/picture.h"
#include "media/sniff.h"


namespace zelvo::media {

struct Picture::Impl {
  vips::VImage image;  // in memory; uchar or ushort; 1–4 bands (grey, grey+alpha, RGB, RGBA)
};

// Resizing weighs colour by alpha plus this much (in alpha units), so that where
// every pixel covered is fully transparent the plain mean of the colours stored
// under it stays (a preview shows them); elsewhere it moves colour by well under
// one step.
inline constexpr double ALPHA_WEIGHT_FLOOR = 1.0 / 1024;

// Starts libvips once per process: no operation cache, every loader blocked
// except the six we use.
void ensure_codec();

// libvips error text without its trailing newline; clears the libvips error buffer.
std::string vips_text(const vips::VError& e);
Error decode_error(std::string_view detail);
Error encode_error(std::string_view format, std::string_view detail);
Error unsupported_error(ImageFormat format);
// A picture of this size in pixels is over MAX_DECODED_BYTES.
Error decoded_size_error(std::uint64_t width, std::uint64_t height);

struct Header {
  std::uint32_t width = 0;   // as coded
  std::uint32_t height = 0;  // as coded
  int orientation = 1;       // 1..8; anything unreadable is 1
};

// Reads the header only and checks MAX_DECODED_BYTES. Format must be decodable.
Result<Header> read_header(std::span<const std::uint8_t> bytes, ImageFormat format);

// Decodes all pixels into memory, normalised to uchar/ushort grey or sRGB with at
// most one alpha band (see normalise_pixels). Call read_header first: it holds the size limit.
// With a target (in coded orientation) that is smaller than the picture, the result
// is reduced on the way but stays at least as large as the target, so that the
// full picture never sits in memory: a JPEG is scaled by its decoder (1/2, 1/4,
// 1/8), and what is left over is box-averaged by the largest whole factor while
// the rows stream in (colour weighed by alpha). The exact size is then up to resize_exact.
Result<vips::VImage> load_pixels(std::span<const std::uint8_t> bytes, ImageFormat format, Size coded = {},
                                 Size coded_target = {});

// Brings any loaded image to uchar/ushort grey or sRGB with at most one alpha band;
// pixels with a usable embedded colour profile are converted from it to sRGB.
vips::VImage normalise_pixels(vips::VImage image);

// Runs a lazy pipeline into memory, on one thread (see codec.cpp for why).
vips::VImage materialise(const vips::VImage& image);

// Turns/mirrors a memory image for an EXIF orientation (1..8), in memory again.
vips::VImage apply_orientation(const vips::VImage& image, int orientation);

// True when orientation 5..8 swaps width and height.
inline bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

Picture make_picture(vips::VImage memory_image);

// A memory image holding a copy of raw interleaved pixels.
vips::VImage memory_image(const void* data, std::size_t size, std::uint32_t width, std::uint32_t height, int bands,
                          VipsBandFormat format, VipsInterpretation interpretation);
// 8-bit sRGB (3 bands) or sRGBA (4 bands) pixels seen in place, not copied: the
// pixels must outlive the image and every image made from it.
vips::VImage memory_view(const PixelBuffer& pixels);
inline const vips::VImage& vimage(const Picture& p) { return p.impl().image; }

// Bytes handed to a libvips loader without a copy: they must outlive the loaded image.
struct Blob {
  VipsBlob* blob;
  explicit Blob(std::span<const std::uint8_t> bytes) : blob(vips_blob_new(nullptr, bytes.data(), bytes.size())) {}
  ~Blob() { vips_area_unref(VIPS_AREA(blob)); }
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;
};

// Convenience: the whole decode path used by decode_image and friends.
Result<Picture> decode_with(std::span<const std::uint8_t> bytes, ImageFormat format, bool apply_orient);

}  // namespace zelvo::media
