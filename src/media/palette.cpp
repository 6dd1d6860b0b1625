// Palette: Lab histogram seeds, ten k-means passes, merge, filter, rank.
// All colour arithmetic is single precision, in the order written, so that the
// same picture gives the same palette on every machine.
#include "media/palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "media/resize.h"

namespace zelvo::media {
namespace {

// Caps on k-means centroids and on the returned palette; PASSES is the fixed number of refine
// rounds, with no early stop.
constexpr std::size_t MAX_SEEDS = 14;
constexpr int PASSES = 10;
constexpr std::size_t MAX_COLOURS = 8;

// sRGB byte to linear light in 0..1: a straight segment near black, the 2.4 power above it.
float linearise(std::uint8_t c) {
  float v = float(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float lab_f(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 0.13793103f; }

float chroma(const Lab& c) { return std::sqrt(c.a * c.a + c.b * c.b); }

// The parentheses fix the order of the float additions.
float distance_squared(const Lab& p, const Lab& q) {
  float dl = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
  return (dl * dl + da * da) + db * db;
}

float distance(const Lab& p, const Lab& q) { return std::sqrt(distance_squared(p, q)); }

struct Bin {
  std::uint64_t count = 0;
  float sum_l = 0, sum_a = 0, sum_b = 0;
};

struct BinSummary {
  std::uint64_t count;
  Lab mean;
};

struct Cluster {
  Lab colour;
  float share;
};

struct KeyHash {
  std::size_t operator()(const std::array<std::int32_t, 3>& k) const {
    return std::size_t(std::uint32_t(k[0]) * 73856093u ^ std::uint32_t(k[1]) * 19349663u ^
                       std::uint32_t(k[2]) * 83492791u);
  }
};

// Bins in order of first appearance; equal counts keep that order after sorting.
std::vector<BinSummary> histogram(const std::vector<Lab>& pixels) {
  // Maps a cell key to its index in bins, so bins stay in first-appearance order.
  std::unordered_map<std::array<std::int32_t, 3>, std::size_t, KeyHash> where;
  std::vector<Bin> bins;
  for (const Lab& p : pixels) {
    // Cells are 8 L units wide (truncated) and 10 a or b units wide (floored, so negatives go
    // down): L 53.2, a −3, b 27 fall in cell (6, −1, 2).
    std::array<std::int32_t, 3> key{std::int32_t(p.L * 0.125f), std::int32_t(std::floor(p.a / 10.0f)),
                                    std::int32_t(std::floor(p.b / 10.0f))};
    auto [it, fresh] = where.try_emplace(key, bins.size());
    if (fresh) bins.emplace_back();
    Bin& bin = bins[it->second];
    bin.count += 1;
    bin.sum_l += p.L;
    bin.sum_a += p.a;
    bin.sum_b += p.b;
  }
  std::vector<BinSummary> out;
  out.reserve(bins.size());
  for (const Bin& b : bins) {
    float n = float(b.count);
    out.push_back({b.count, {b.sum_l / n, b.sum_a / n, b.sum_b / n}});
  }
  std::stable_sort(out.begin(), out.end(), [](const BinSummary& x, const BinSummary& y) { return x.count > y.count; });
  return out;
}

// Expects at least one bin. Starts from the most populous bin's mean, then each round adds the bin
// whose squared distance to its nearest seed times the square root of its count is largest; ties
// go to the later bin. A bin of 100 pixels 5 away scores 250 and beats one of 4 pixels 10 away at
// 200.
std::vector<Lab> seeds_from(const std::vector<BinSummary>& bins) {
  std::vector<Lab> seeds{bins.front().mean};
  while (seeds.size() < MAX_SEEDS && seeds.size() < bins.size()) {
    float best_score = -1.0f;
    std::size_t best = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      float d = INFINITY;
      for (const Lab& s : seeds) d = std::min(d, distance(bins[i].mean, s));
      float score = d * d * std::sqrt(float(bins[i].count));
      if (score >= best_score) {
        best_score = score;
        best = i;
      }
    }
    // Zero means every bin mean already is a seed; the negated test also stops on NaN.
    if (!(best_score > 0.0f)) break;
    seeds.push_back(bins[best].mean);
  }
  return seeds;
}

// Ten passes; returns the last pass's counts, leaving the refined centroids in place.
std::vector<std::uint64_t> refine(const std::vector<Lab>& pixels, std::vector<Lab>& centroids) {
  // k is at least one, since seeds_from always returns the first bin's mean.
  const std::size_t k = centroids.size();
  std::vector<std::uint64_t> counts(k);
  std::vector<Lab> sums(k);
  for (int pass = 0; pass < PASSES; ++pass) {
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(sums.begin(), sums.end(), Lab{});
    for (const Lab& p : pixels) {
      // Squared distances pick the candidates; the rooted distance decides, so a
      // tie after rounding keeps the lower-numbered centroid exactly as it should.
      std::size_t best = 0;
      float best_d2 = distance_squared(p, centroids[0]);
      float best_d = std::sqrt(best_d2);
      for (std::size_t j = 1; j < k; ++j) {
        float d2 = distance_squared(p, centroids[j]);
        if (d2 >= best_d2) continue;
        float d = std::sqrt(d2);
        if (d < best_d) {
          best_d = d;
          best = j;
        }
        // Tightened even when the rooted distance ties, so a later centroid must beat this smaller
        // squared distance.
        best_d2 = d2;
      }
      counts[best] += 1;
      sums[best].L += p.L;
      sums[best].a += p.a;
      sums[best].b += p.b;
    }
    for (std::size_t j = 0; j < k; ++j) {
      // A centroid with no pixels keeps its previous colour.
      if (counts[j] == 0) continue;
      float n = float(counts[j]);
      centroids[j] = {sums[j].L / n, sums[j].a / n, sums[j].b / n};
    }
  }
  // These counts belong to the assignment made before the last centroid update.
  return counts;
}

// Expects clusters sorted by share, largest first. Each cluster joins the first merged entry
// within the threshold (20 when both are near-grey, chroma under 10, else 11) and adds its share
// while the entry keeps its colour, so the larger cluster's colour wins. Chromas 4 and 6 at
// distance 15 merge; chromas 4 and 12 at 15 stay apart.
std::vector<Cluster> merge(const std::vector<Cluster>& clusters) {
  std::vector<Cluster> merged;
  for (const Cluster& c : clusters) {
    bool absorbed = false;
    for (Cluster& entry : merged) {
      float threshold = (chroma(c.colour) < 10.0f && chroma(entry.colour) < 10.0f) ? 20.0f : 11.0f;
      if (distance(c.colour, entry.colour) < threshold) {
        entry.share += c.share;
        absorbed = true;
        break;
      }
    }
    if (!absorbed) merged.push_back(c);
  }
  return merged;
}

std::uint8_t channel(float linear) {
  float v = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 0.41666666f) - 0.055f;
  v = std::clamp(v, 0.0f, 1.0f);
  return std::uint8_t(std::min(255.0f, std::round(v * 255.0f)));
}

// Lab back to XYZ, then linear sRGB, then encoded bytes; channel clamps out-of-gamut values, and
// each byte becomes two lower-case hex digits, e.g. 171 gives ab.
std::string hex_text(const Lab& c) {
  float fy = (c.L + 16.0f) / 116.0f;
  float fx = fy + c.a / 500.0f;
  float fz = fy + c.b / -200.0f;
  auto inv = [](float t) {
    float t3 = t * t * t;
    return t3 > 0.008856f ? t3 : (t - 0.13793103f) / 7.787f;
  };
  float X = 0.95047f * inv(fx), Y = inv(fy), Z = 1.08883f * inv(fz);
  float r = 3.2406f * X - 1.5372f * Y - 0.4986f * Z;
  float g = -0.9689f * X + 1.8758f * Y + 0.0415f * Z;
  float b = 0.0557f * X - 0.2040f * Y + 1.0570f * Z;
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text = "#";
  for (std::uint8_t v : {channel(r), channel(g), channel(b)}) {
    text += DIGITS[v >> 4];
    text += DIGITS[v & 15];
  }
  return text;
}

}  // namespace

std::vector<Lab> lab_pixels(std::span<const std::uint8_t> rgba) {
  std::vector<Lab> out;
  out.reserve(rgba.size() / 4);
  // A trailing partial pixel is ignored; X and Z are divided by the reference white before
  // companding.
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
    if (rgba[i + 3] < 128) continue;
    float R = linearise(rgba[i]), G = linearise(rgba[i + 1]), B = linearise(rgba[i + 2]);
    float X = (0.4124f * R + 0.3576f * G + 0.1805f * B) / 0.95047f;
    float Y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
    float Z = (0.0193f * R + 0.1192f * G + 0.9505f * B) / 1.08883f;
    float fx = lab_f(X), fy = lab_f(Y), fz = lab_f(Z);
    out.push_back({116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)});
  }
  return out;
}

std::vector<std::string> image_palette(const Picture& picture) {
  // A working copy fitted to 120 × 120, enlarging too: 4000×3000 becomes 120×90, 40×20 becomes
  // 120×60. A failed resize gives an empty palette.
  auto working = resize_exact(picture, fit_within(picture.size(), 120, 120));
  if (!working) return {};
  PixelBuffer rgba = working->to_rgba8();
  const std::vector<Lab> pixels = lab_pixels(rgba.data);
  if (pixels.empty()) return {};

  std::vector<Lab> centroids = seeds_from(histogram(pixels));
  const std::vector<std::uint64_t> counts = refine(pixels, centroids);

  std::vector<Cluster> clusters;
  // Shares are fractions of the counted pixels; empty clusters are dropped.
  const float n = float(pixels.size());
  for (std::size_t j = 0; j < centroids.size(); ++j)
    if (counts[j] != 0) clusters.push_back({centroids[j], float(counts[j]) / n});
  std::stable_sort(clusters.begin(), clusters.end(), [](const Cluster& x, const Cluster& y) { return x.share > y.share; });

  std::vector<Cluster> kept;
  // Kept when at least 0.8 % of the pixels, or at least 0.1 % and vivid (chroma above 32).
  for (const Cluster& c : merge(clusters))
    if (c.share >= 0.008f || (c.share >= 0.001f && chroma(c.colour) > 32.0f)) kept.push_back(c);

  // The score favours chroma: share 0.25 at chroma 0 scores 0.5, share 0.04 at chroma 64 scores
  // 0.2 × 5 = 1.0. The top eight by score are then reordered by share for output.
  if (kept.size() >= 2) {
    auto score = [](const Cluster& c) { return std::sqrt(c.share) * (chroma(c.colour) * 0.0625f + 1.0f); };
    std::stable_sort(kept.begin(), kept.end(), [&](const Cluster& x, const Cluster& y) { return score(x) > score(y); });
    if (kept.size() > MAX_COLOURS) kept.resize(MAX_COLOURS);
    std::stable_sort(kept.begin(), kept.end(), [](const Cluster& x, const Cluster& y) { return x.share > y.share; });
  }

  std::vector<std::string> palette;
  for (const Cluster& c : kept) palette.push_back(hex_text(c.colour));
  return palette;
}

}  // namespace zelvo::media
