/*
 * Encodes pictures into PNG or JPEG bytes in memory through libvips. Each public entry point
 * starts libvips once, and each libvips exception becomes an encode error naming the format. JPEG
 * is saved from an 8-bit RGB copy seen in place; PNG is saved either from the picture's own image
 * or from a caller's buffer once its size has been checked. take_blob copies the encoder output
 * and releases the libvips blob.
 */
#include "media/encode.h"

#include "media/codec_internal.h"
#include "media/decode.h"

namespace zelvo::media {
namespace {

Bytes take_blob(VipsBlob* blob) {
  std::size_t size = 0;
  const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &size));
  Bytes out(data, data + size);
  // The bytes are already copied into out, so dropping the blob's reference leaves nothing
  // pointing into it.
  vips_area_unref(VIPS_AREA(blob));
  return out;
}

Result<Bytes> save_png(const vips::VImage& image) {
  try {
    // Fast deflate and libpng's adaptive choice among all row filters.
    return take_blob(image.pngsave_buffer(vips::VImage::option()
                                              ->set("compression", 1)
                                              ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                                              ->set("strip", true)));
  } catch (const vips::VError& e) {
    return encode_error("PNG", vips_text(e));
  }
}

}  // namespace

Result<Bytes> encode_jpeg(const Picture& picture, int quality) {
  ensure_codec();
  // memory_view does not copy, so rgb has to live until jpegsave_buffer returns; it stays in scope
  // to the end of the function.
  PixelBuffer rgb = picture.to_rgb8();
  try {
    vips::VImage image = memory_view(rgb);
    return take_blob(image.jpegsave_buffer(vips::VImage::option()->set("Q", quality)->set("strip", true)));
  } catch (const vips::VError& e) {
    return encode_error("JPEG", vips_text(e));
  }
}

Result<Bytes> encode_png(const Picture& picture) {
  ensure_codec();
  return save_png(vimage(picture));
}

Result<Bytes> encode_png_rgba(const PixelBuffer& pixels) {
  ensure_codec();
  // memory_view reads width × height × channels bytes, so a shorter buffer is refused: 100 × 50
  // RGBA needs 20000 bytes.
  if (pixels.width == 0 || pixels.height == 0 || (pixels.channels != 3 && pixels.channels != 4) ||
      pixels.data.size() < std::size_t(pixels.width) * pixels.height * pixels.channels)
    return encode_error("PNG", "the pixel buffer does not match its size");
  try {
    // Saved from the buffer itself: a copy would double a picture of hundreds of megabytes.
    return save_png(memory_view(pixels));
  } catch (const vips::VError& e) {
    return encode_error("PNG", vips_text(e));
  }
}

Result<Bytes> render_tiff_as_png(std::span<const std::uint8_t> tiff_bytes) {
  // true applies the EXIF orientation; decode_with also enforces the decoded-size limit before
  // decoding.
  auto picture = decode_with(tiff_bytes, ImageFormat::Tiff, true);
  if (!picture) return picture.take_error();
  return encode_png(*picture);
}

}  // namespace zelvo::media
