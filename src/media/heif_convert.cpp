#include "media/heif_convert.h"

#include "media/codec_internal.h"
#include "media/decode.h"
#include "media/encode.h"
#include "media/resize.h"

namespace zelvo::media {

bool is_converted_ext(std::string_view ext) { return ext == "heic" || ext == "heif" || ext == "avif"; }

Result<Converted> convert_heif(std::span<const std::uint8_t> bytes, std::string_view ext, ConvertSize size) {
  Error failure{"can't convert ." + std::string(ext)};
  if (!is_converted_ext(ext)) return failure;
  ensure_codec();
  try {
    Blob blob(bytes);
    // libheif applies the container's rotation and mirroring while it decodes.
    vips::VImage image = vips::VImage::heifload_buffer(
        blob.blob,
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
    std::uint64_t decoded = std::uint64_t(image.width()) * std::uint64_t(image.height()) *
                            std::uint64_t(image.bands()) * vips_format_sizeof(image.format());
    if (decoded > MAX_DECODED_BYTES) return failure;
    // normalise_pixels brings a wide-gamut picture to sRGB: neither file we write carries a profile.
    Picture picture = make_picture(materialise(normalise_pixels(image)));
    if (size == ConvertSize::Preview && std::max(picture.width(), picture.height()) > 480) {
      auto small = resize_exact(picture, fit_within(picture.size(), 480, 480));
      if (!small) return failure;
      picture = *small;
    }
    // Encoded from bare pixels: no EXIF, so no orientation tag to turn it twice.
    // JPEG has no alpha: a see-through picture would show the colours stored under it.
    if (picture.has_transparent_pixel(254)) {
      auto png = encode_png(picture);
      if (!png) return failure;
      return Converted{std::move(*png), "png"};
    }
    auto jpeg = encode_jpeg(picture, 92);
    if (!jpeg) return failure;
    return Converted{std::move(*jpeg), "jpg"};
  } catch (const vips::VError&) {
    vips_error_clear();
    return failure;
  }
}

}  // namespace zelvo::media
