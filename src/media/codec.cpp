// libvips set-up, loader dispatch, the decoded-size limit and orientation.
#include "media/codec_internal.h"

#include <cstring>
#include <mutex>

#include "media/decode.h"

namespace zelvo::media {
namespace {

// The only loaders we call by name. Everything else (SVG, PDF, FITS, ...) stays
// blocked so that no code path can reach it, even by accident.
constexpr const char* ALLOWED_LOADERS[] = {
    "VipsForeignLoadJpeg", "VipsForeignLoadPng",  "VipsForeignLoadNsgif", "VipsForeignLoadWebp",
    "VipsForeignLoadTiff", "VipsForeignLoadHeif",
    // Debian's libvips reads BMP only through ImageMagick; we call it only after
    // our own "BM" sniff and header check.
    "VipsForeignLoadMagick",
};

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// ImageMagick may allocate before libvips sees a size, so a BMP's claimed size
// is checked from its own header first.
Status check_bmp_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 26) return decode_error("BMP header is truncated");
  std::uint32_t dib = le32(&bytes[14]);
  std::uint64_t w = 0, h = 0;
  if (dib == 12) {
    w = le16(&bytes[18]);
    h = le16(&bytes[20]);
  } else {
    auto sw = std::int32_t(le32(&bytes[18]));
    auto sh = std::int32_t(le32(&bytes[22]));
    w = std::uint64_t(sw < 0 ? -std::int64_t(sw) : sw);
    h = std::uint64_t(sh < 0 ? -std::int64_t(sh) : sh);
  }
  if (w * h * 4 > MAX_DECODED_BYTES)
    return decode_error("the BMP is " + std::to_string(w) + " x " + std::to_string(h) +
                        " pixels, more than 512 MiB once decoded");
  return ok_status();
}

// Lazy image straight from the loader.
vips::VImage open_loader(const Blob& blob, ImageFormat format, int jpeg_shrink) {
  auto opts = [] {
    return vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
  };
  switch (format) {
    case ImageFormat::Jpeg:
      return vips::VImage::jpegload_buffer(blob.blob, opts()->set("shrink", jpeg_shrink));
    case ImageFormat::Png:
      return vips::VImage::pngload_buffer(blob.blob, opts());
    case ImageFormat::Gif:
      return vips::VImage::gifload_buffer(blob.blob, opts());
    case ImageFormat::WebP:
      return vips::VImage::webpload_buffer(blob.blob, opts());
    case ImageFormat::Tiff:
      return vips::VImage::tiffload_buffer(blob.blob, opts());
    case ImageFormat::Bmp:
      return vips::VImage::magickload_buffer(blob.blob, opts());
    default:
      throw vips::VError("no decoder");
  }
}

std::size_t band_bytes(VipsBandFormat f) { return vips_format_sizeof(f); }

}  // namespace

void ensure_codec() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("zelvo")) vips_error_clear();
    vips_cache_set_max(0);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* name : ALLOWED_LOADERS) vips_operation_block_set(name, FALSE);
  });
}

std::string vips_text(const vips::VError& e) {
  std::string text = e.what();
  vips_error_clear();
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) out += (out.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  return out.empty() ? std::string("the data is damaged or incomplete") : out;
}

Error decode_error(std::string_view detail) {
  return Error{"The image could not be decoded: " + std::string(detail)};
}

Error encode_error(std::string_view format, std::string_view detail) {
  return Error{"The image could not be encoded in " + std::string(format) + " format: " + std::string(detail)};
}

Error decoded_size_error(std::uint64_t width, std::uint64_t height) {
  return decode_error("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels, more than 512 MiB once decoded");
}

Error unsupported_error(ImageFormat format) {
  return Error{"The image format " + std::string(format_name(format)) + " is not supported"};
}

Result<Header> read_header(std::span<const std::uint8_t> bytes, ImageFormat format) {
  ensure_codec();
  if (!is_decodable(format)) return unsupported_error(format);
  if (format == ImageFormat::Bmp) {
    if (auto st = check_bmp_header(bytes); !st) return st.take_error();
  }
  try {
    Blob blob(bytes);
    vips::VImage image = open_loader(blob, format, 1);
    Header h;
    h.width = std::uint32_t(image.width());
    h.height = std::uint32_t(image.height());
    std::uint64_t decoded = std::uint64_t(h.width) * h.height * std::uint64_t(image.bands()) *
                            band_bytes(image.format());
    if (decoded > MAX_DECODED_BYTES) return decoded_size_error(h.width, h.height);
    if (image.get_typeof(VIPS_META_ORIENTATION) != 0) {
      int o = 1;
      if (vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &o) == 0 && o >= 1 && o <= 8)
        h.orientation = o;
      vips_error_clear();
    }
    return h;
  } catch (const vips::VError& e) {
    return decode_error(vips_text(e));
  }
}

namespace {

// Numbers written in a wide-gamut space (Display P3, Adobe RGB) mean other
// colours than the same numbers in sRGB, and nothing we make keeps a profile.
// A profile that is damaged or does not fit the pixels is ignored: the numbers
// are then read as sRGB, as they would be without one.
vips::VImage to_srgb(vips::VImage image) {
  if (image.get_typeof(VIPS_META_ICC_NAME) == 0) return image;
  const void* profile = nullptr;
  std::size_t length = 0;
  if (vips_image_get_blob(image.get_image(), VIPS_META_ICC_NAME, &profile, &length) != 0 ||
      !vips_icc_is_compatible_profile(image.get_image(), profile, length)) {
    vips_error_clear();
    return image;
  }
  try {
    const int depth = image.format() == VIPS_FORMAT_USHORT ? 16 : 8;
    vips::VImage out = image.icc_transform("srgb", vips::VImage::option()
                                                       ->set("embedded", true)
                                                       ->set("intent", VIPS_INTENT_RELATIVE)
                                                       ->set("depth", depth));
    // The pixels are sRGB now: no later step must convert them again.
    out = out.copy();
    out.remove(VIPS_META_ICC_NAME);
    return out;
  } catch (const vips::VError&) {
    vips_error_clear();
    return image;
  }
}

}  // namespace

vips::VImage normalise_pixels(vips::VImage image) {
  image = to_srgb(image);
  if (image.interpretation() == VIPS_INTERPRETATION_CMYK) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  VipsBandFormat f = image.format();
  if (f != VIPS_FORMAT_UCHAR && f != VIPS_FORMAT_USHORT) {
    if (image.interpretation() == VIPS_INTERPRETATION_scRGB || image.interpretation() == VIPS_INTERPRETATION_LAB ||
        image.interpretation() == VIPS_INTERPRETATION_XYZ)
      image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  }
  bool grey = image.bands() < 3 || image.interpretation() == VIPS_INTERPRETATION_B_W ||
              image.interpretation() == VIPS_INTERPRETATION_GREY16;
  int keep = grey ? std::min(image.bands(), 2) : std::min(image.bands(), 4);
  if (image.bands() > keep) image = image.extract_band(0, vips::VImage::option()->set("n", keep));
  bool wide = image.format() == VIPS_FORMAT_USHORT;
  VipsInterpretation interp = keep <= 2 ? (wide ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                                        : (wide ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
  return image.copy(vips::VImage::option()->set("interpretation", interp));
}

namespace {

// libjpeg's scaled decoding gives ceil(side / s); take the largest s that stays at
// or above the target (the 1/8 step is the exact mean of each 8 × 8 block).
int jpeg_shrink_for(Size coded, Size target) {
  for (std::uint32_t s : {8u, 4u, 2u})
    if ((coded.width + s - 1) / s >= target.width && (coded.height + s - 1) / s >= target.height) return int(s);
  return 1;
}

// Box average of k × k blocks. With alpha, colour is weighed by alpha, as
// resize_exact does, and a fully transparent block keeps the plain mean of the
// colours stored under it (a preview shows them).
vips::VImage shrink_by(const vips::VImage& image, int k) {
  if (!vips_image_hasalpha(image.get_image())) return image.shrink(k, k);
  const int colours = image.bands() - 1;
  const VipsBandFormat format = image.format();
  vips::VImage colour = image.extract_band(0, vips::VImage::option()->set("n", colours));
  vips::VImage alpha = image[colours];
  // 8-bit pictures are weighed in 16-bit integers (colour · alpha, alpha · 256):
  // libvips shrinks those several times faster than floats.
  const bool narrow = format == VIPS_FORMAT_UCHAR;
  vips::VImage weight = narrow ? alpha.cast(VIPS_FORMAT_USHORT) << 8 : alpha.cast(VIPS_FORMAT_FLOAT);
  const double scale = narrow ? 256 : 1;
  vips::VImage sums = (colour * alpha).bandjoin(weight).shrink(k, k);
  vips::VImage weight_mean = sums[colours];
  vips::VImage weighed = sums.extract_band(0, vips::VImage::option()->set("n", colours)) * scale / weight_mean;
  vips::VImage colour_mean = (weight_mean == 0).ifthenelse(colour.shrink(k, k), (weighed + 0.5).cast(format));
  return colour_mean.bandjoin((weight_mean / scale + 0.5).cast(format))
      .copy(vips::VImage::option()->set("interpretation", image.interpretation()));
}

}  // namespace

vips::VImage materialise(const vips::VImage& image) {
  // With several worker threads, libvips 8.14 now and then loses a decoder's
  // "truncated" error and hands back a half-grey picture (about one JPEG or PNG
  // cut in ten). Decoding is sequential anyway, so one thread costs little and
  // makes fail_on reliable.
  vips::VImage one = image.copy();
  one.set(VIPS_META_CONCURRENCY, 1);
  return one.copy_memory();
}

Result<vips::VImage> load_pixels(std::span<const std::uint8_t> bytes, ImageFormat format, Size coded,
                                 Size coded_target) {
  ensure_codec();
  const bool reduce = coded_target.width > 0 && coded_target.height > 0 && coded_target.width < coded.width &&
                      coded_target.height < coded.height;
  try {
    Blob blob(bytes);
    int jpeg_shrink = reduce && format == ImageFormat::Jpeg ? jpeg_shrink_for(coded, coded_target) : 1;
    vips::VImage image = open_loader(blob, format, jpeg_shrink);
    if (reduce) {
      double factor = std::min(double(image.width()) / coded_target.width,
                               double(image.height()) / coded_target.height);
      int k = int(factor);
      if (k >= 2) image = shrink_by(image, k);
    }
    // After the shrink, so that a colour profile is applied to the fewer pixels.
    return materialise(normalise_pixels(image));
  } catch (const vips::VError& e) {
    return decode_error(vips_text(e));
  }
}

vips::VImage apply_orientation(const vips::VImage& image, int orientation) {
  vips::VImage out = image;
  switch (orientation) {
    case 2: out = image.fliphor(); break;
    case 3: out = image.rot(VIPS_ANGLE_D180); break;
    case 4: out = image.flipver(); break;
    case 5: out = image.rot(VIPS_ANGLE_D90).fliphor(); break;
    case 6: out = image.rot(VIPS_ANGLE_D90); break;
    case 7: out = image.rot(VIPS_ANGLE_D270).fliphor(); break;
    case 8: out = image.rot(VIPS_ANGLE_D270); break;
    default: return image;
  }
  return out.copy_memory();
}

Picture make_picture(vips::VImage image) {
  return Picture(std::make_shared<const Picture::Impl>(Picture::Impl{std::move(image)}));
}

vips::VImage memory_image(const void* data, std::size_t size, std::uint32_t width, std::uint32_t height, int bands,
                          VipsBandFormat format, VipsInterpretation interpretation) {
  VipsImage* raw = vips_image_new_from_memory_copy(data, size, int(width), int(height), bands, format);
  if (!raw) throw vips::VError();
  vips::VImage image(raw, vips::STEAL);
  // A fresh memory image has no pipeline behind it, so its header can be set in place.
  image.get_image()->Type = interpretation;
  return image;
}

vips::VImage memory_view(const PixelBuffer& pixels) {
  VipsImage* raw = vips_image_new_from_memory(pixels.data.data(), pixels.data.size(), int(pixels.width),
                                              int(pixels.height), int(pixels.channels), VIPS_FORMAT_UCHAR);
  if (!raw) throw vips::VError();
  vips::VImage image(raw, vips::STEAL);
  image.get_image()->Type = VIPS_INTERPRETATION_sRGB;
  return image;
}

Result<Picture> decode_with(std::span<const std::uint8_t> bytes, ImageFormat format, bool apply_orient) {
  auto header = read_header(bytes, format);
  if (!header) return header.take_error();
  auto pixels = load_pixels(bytes, format);
  if (!pixels) return pixels.take_error();
  try {
    vips::VImage image = apply_orient ? apply_orientation(*pixels, header->orientation) : *pixels;
    return make_picture(std::move(image));
  } catch (const vips::VError& e) {
    return decode_error(vips_text(e));
  }
}

}  // namespace zelvo::media
