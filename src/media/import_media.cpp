/*
 * Turns an imported file's bytes into what an import keeps: the upright size, an encoded thumbnail
 * and its palette. prepare_import checks the format, reads the header, derives the upright size
 * and the thumbnail target, and loads pixels near that target. It then orients and resizes them
 * exactly and passes the result to encode_thumbnail and image_palette; the first step that fails
 * returns its error.
 */
#include "media/import_media.h"

#include "media/codec_internal.h"
#include "media/decode.h"
#include "media/encode.h"
#include "media/palette.h"
#include "media/resize.h"

namespace zelvo::media {

Result<EncodedThumbnail> encode_thumbnail(const Picture& thumbnail) {
  if (thumbnail.has_transparent_pixel()) {
    auto png = encode_png(thumbnail);
    if (!png) return png.take_error();
    return EncodedThumbnail{std::move(*png), "png"};
  }
  auto jpeg = encode_jpeg(thumbnail, 86);
  if (!jpeg) return jpeg.take_error();
  return EncodedThumbnail{std::move(*jpeg), "jpg"};
}

Result<ImportMedia> prepare_import(std::span<const std::uint8_t> bytes) {
  auto format = sniff_format(bytes);
  if (!format) return Error{std::string(UNDETERMINED_FORMAT_TEXT)};
  if (!is_decodable(*format)) return unsupported_error(*format);
  auto header = read_header(bytes, *format);
  if (!header) return header.take_error();

  const bool swap = swaps_sides(header->orientation);
  const Size coded{header->width, header->height};
  const Size full = swap ? Size{coded.height, coded.width} : coded;
  if (full.width == 0 || full.height == 0) return Error{"empty image"};
  const Size target = thumbnail_size(full);

  // load_pixels works on the coded pixels, so the target is swapped back: coded 4000×3000 with a
  // side-swapping orientation gives full 3000×4000, target 720×960, loaded at 960×720.
  auto pixels = load_pixels(bytes, *format, coded, swap ? Size{target.height, target.width} : target);
  if (!pixels) return pixels.take_error();

  Result<Picture> thumb = Error{};
  try {
    Picture upright = make_picture(apply_orientation(*pixels, header->orientation));
    thumb = resize_exact(upright, target);
  } catch (const vips::VError& e) {
    return decode_error(vips_text(e));
  }
  if (!thumb) return thumb.take_error();

  auto encoded = encode_thumbnail(*thumb);
  if (!encoded) return encoded.take_error();
  return ImportMedia{full.width, full.height, std::move(encoded->bytes), std::move(encoded->ext), target,
                     image_palette(*thumb)};
}

}  // namespace zelvo::media
