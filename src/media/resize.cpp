/*
 * Computes target sizes and resizes by area averaging, one axis after the other. make_taps lists,
 * for each output sample on an axis, the input samples it overlaps with their weights, and
 * resample filters input rows horizontally, then sums them vertically. resize_exact chooses the
 * sample type and band count, resamples the raw pixels and wraps the bytes as a new picture with
 * the input's bands, format and interpretation.
 */
#include "media/resize.h"

#include <algorithm>
#include <cmath>

#include "media/codec_internal.h"

namespace zelvo::media {
namespace {

// For one axis: which input samples each output sample covers, and by how much.
struct Taps {
  std::vector<std::uint32_t> first;  // per output sample: index into index/weight
  std::vector<std::uint32_t> index;
  std::vector<float> weight;
};

// Weights are overlap divided by scale, so each output's weights sum to one. Shrinking 5 to 2
// (scale 2.5): output 0 takes inputs 0, 1, 2 at 0.4, 0.4, 0.2, and output 1 takes 2, 3, 4 at 0.2,
// 0.4, 0.4. Enlarging 2 to 5 (scale 0.4): output 0 takes input 0 at weight 1.
Taps make_taps(std::uint32_t in, std::uint32_t out) {
  Taps t;
  t.first.reserve(out + 1);
  const double scale = double(in) / double(out);
  for (std::uint32_t o = 0; o < out; ++o) {
    t.first.push_back(std::uint32_t(t.index.size()));
    const double start = o * scale, end = std::min(double(in), (o + 1) * scale);
    auto i0 = std::uint32_t(std::floor(start));
    auto i1 = std::min(in, std::uint32_t(std::ceil(end)));
    for (std::uint32_t i = i0; i < i1; ++i) {
      double cover = std::min(end, double(i) + 1) - std::max(start, double(i));
      if (cover <= 0) continue;
      t.index.push_back(i);
      t.weight.push_back(float(cover / scale));
    }
  }
  // A closing entry, so first[o + 1] bounds the taps of the last output too.
  t.first.push_back(std::uint32_t(t.index.size()));
  return t;
}

// With alpha (B = 2 or 4), colour is averaged weighed by alpha (plus
// ALPHA_WEIGHT_FLOOR) and divided by the weights at the end, so that transparent
// pixels lend no colour to their neighbours: a logo's edge on transparent black
// stays the logo's colour.
template <class T, int B>
Bytes resample(const T* src, std::uint32_t w_in, std::uint32_t h_in, std::uint32_t w_out, std::uint32_t h_out) {
  constexpr bool HAS_ALPHA = B == 2 || B == 4;
  constexpr float FLOOR = float(ALPHA_WEIGHT_FLOOR);
  const Taps hx = make_taps(w_in, w_out), vy = make_taps(h_in, h_out);
  const std::size_t row_len = std::size_t(w_out) * B;

  // One input row filtered horizontally; neighbouring output rows share their
  // boundary input row, so the last one filtered is kept.
  std::vector<float> hrow(row_len);
  // -1 means no row cached yet. The vertical taps visit rows in rising order, so keeping only the
  // last filtered row suffices.
  std::int64_t hrow_of = -1;
  auto filter_row = [&](std::uint32_t r) {
    if (hrow_of == r) return;
    const T* line = src + std::size_t(r) * w_in * B;
    for (std::uint32_t x = 0; x < w_out; ++x) {
      float sum[B] = {};
      for (std::uint32_t k = hx.first[x]; k < hx.first[x + 1]; ++k) {
        const T* p = line + std::size_t(hx.index[k]) * B;
        const float wt = hx.weight[k];
        if constexpr (HAS_ALPHA) {
          // Each tap weighs by alpha plus the floor; the alpha slot sums those weights, which
          // later divide out of the colour and give back alpha once the floor is subtracted.
          const float wa = wt * (float(p[B - 1]) + FLOOR);
          for (int b = 0; b < B - 1; ++b) sum[b] += wa * float(p[b]);
          sum[B - 1] += wa;
        } else {
          for (int b = 0; b < B; ++b) sum[b] += wt * float(p[b]);
        }
      }
      for (int b = 0; b < B; ++b) hrow[std::size_t(x) * B + b] = sum[b];
    }
    hrow_of = r;
  };

  constexpr float MAX = float(std::numeric_limits<T>::max());
  Bytes out(row_len * h_out * sizeof(T));
  T* dst = reinterpret_cast<T*>(out.data());
  std::vector<float> acc(row_len);
  for (std::uint32_t y = 0; y < h_out; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::uint32_t k = vy.first[y]; k < vy.first[y + 1]; ++k) {
      filter_row(vy.index[k]);
      const float wt = vy.weight[k];
      for (std::size_t i = 0; i < row_len; ++i) acc[i] += wt * hrow[i];
    }
    T* line = dst + std::size_t(y) * row_len;
    if constexpr (HAS_ALPHA) {
      for (std::size_t i = 0; i < row_len; i += B) {
        const float weight = acc[i + B - 1];  // the weights sum to one, so this is alpha + FLOOR
        // Adding 0.5 before the truncating cast rounds half up; the clamp keeps results inside the
        // sample type.
        for (int b = 0; b < B - 1; ++b) line[i + b] = T(std::clamp(acc[i + b] / weight + 0.5f, 0.0f, MAX));
        line[i + B - 1] = T(std::clamp(weight - FLOOR + 0.5f, 0.0f, MAX));
      }
    } else {
      for (std::size_t i = 0; i < row_len; ++i) line[i] = T(std::clamp(acc[i] + 0.5f, 0.0f, MAX));
    }
  }
  return out;
}

template <class T>
Bytes resample_bands(int bands, const void* src, std::uint32_t wi, std::uint32_t hi, std::uint32_t wo,
                     std::uint32_t ho) {
  auto s = static_cast<const T*>(src);
  switch (bands) {
    case 1: return resample<T, 1>(s, wi, hi, wo, ho);
    case 2: return resample<T, 2>(s, wi, hi, wo, ho);
    case 3: return resample<T, 3>(s, wi, hi, wo, ho);
    // Any band count other than 1, 2 or 3 is treated as four.
    default: return resample<T, 4>(s, wi, hi, wo, ho);
  }
}

}  // namespace

Size fit_within(Size size, double box_width, double box_height) {
  // A zero side comes back unchanged. Each side is at least one: 1×1000 into 120×120 gives r 0.12
  // and 1×120.
  if (size.width == 0 || size.height == 0) return size;
  const double r = std::min(box_width / double(size.width), box_height / double(size.height));
  auto side = [r](std::uint32_t v) { return std::uint32_t(std::max(1.0, std::round(double(v) * r))); };
  return {side(size.width), side(size.height)};
}

Size thumbnail_size(Size picture) {
  if (picture.width <= 720) return picture;
  return fit_within(picture, 720, 5760);
}

Result<Picture> resize_exact(const Picture& picture, Size size) {
  if (size.width == 0 || size.height == 0) return decode_error("cannot resize to an empty size");
  // Already the right size: the same picture is returned, sharing its pixels.
  if (picture.size() == size) return picture;
  const vips::VImage& in = vimage(picture);
  const void* src = vips_image_get_data(in.get_image());
  // Only unsigned 16-bit is resampled as 16-bit; every other format as 8-bit.
  const bool wide = in.format() == VIPS_FORMAT_USHORT;
  Bytes out = wide ? resample_bands<std::uint16_t>(in.bands(), src, picture.width(), picture.height(), size.width,
                                                   size.height)
                   : resample_bands<std::uint8_t>(in.bands(), src, picture.width(), picture.height(), size.width,
                                                  size.height);
  try {
    return make_picture(
        memory_image(out.data(), out.size(), size.width, size.height, in.bands(), in.format(), in.interpretation()));
  } catch (const vips::VError& e) {
    return decode_error(vips_text(e));
  }
}

}  // namespace zelvo::media
