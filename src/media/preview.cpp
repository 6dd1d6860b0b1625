/*
 * Builds a drag preview: sniff and check the format, load pixels near a 240 × 240 fit, resize to
 * it exactly, encode JPEG quality 80 and wrap it as a base64 data URL; each failing step gives
 * nullopt.
 */
#include "media/preview.h"

#include <glib.h>

#include "media/codec_internal.h"
#include "media/encode.h"
#include "media/resize.h"

namespace zelvo::media {

std::optional<std::string> preview_data_url(std::span<const std::uint8_t> bytes) {
  auto format = sniff_format(bytes);
  if (!format || !is_decodable(*format)) return std::nullopt;
  auto header = read_header(bytes, *format);
  if (!header) return std::nullopt;
  const Size coded{header->width, header->height};
  const Size target = fit_within(coded, 240, 240);
  auto pixels = load_pixels(bytes, *format, coded, target);
  if (!pixels) return std::nullopt;
  auto small = resize_exact(make_picture(*pixels), target);
  if (!small) return std::nullopt;
  auto jpeg = encode_jpeg(*small, 80);
  if (!jpeg) return std::nullopt;
  // The GLib buffer is copied into url, then freed.
  gchar* b64 = g_base64_encode(jpeg->data(), jpeg->size());
  std::string url = std::string("data:image/jpeg;base64,") + b64;
  g_free(b64);
  return url;
}

}  // namespace zelvo::media
