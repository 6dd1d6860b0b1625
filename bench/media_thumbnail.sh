#!/usr/bin/env bash
# Side-by-side timing of the import thumbnail (720 wide) of a 6000 × 4000 JPEG and a
# 4000 × 3000 PNG: our media_thumbnail against vipsthumbnail and ImageMagick, then
# peak memory, then the palette benchmark.
#   BUILD=build-media bench/media_thumbnail.sh      (needs -DZELVO_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
THUMB="$BUILD/bench/media_thumbnail"
PALETTE="$BUILD/bench/media_palette_bench"
for tool in hyperfine vipsthumbnail convert "$THUMB" "$PALETTE"; do
  command -v "$tool" >/dev/null || [ -x "$tool" ] || {
    echo "missing $tool (build: cmake --build $BUILD --target media_thumbnail media_palette_bench)" >&2
    exit 1
  }
done

WORK=$(mktemp -d /tmp/zelvo-media-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export VIPS_WARNING=0

# Photo-like content: fractal plasma with a fixed seed (no stock pictures).
convert -seed 7 -size 6000x4000 plasma:fractal -quality 90 "$WORK/photo.jpg"
convert -seed 8 -size 4000x3000 plasma:fractal "$WORK/photo.png"
ls -l "$WORK"/photo.* | awk '{print $5, $9}'

for src in photo.jpg photo.png; do
  echo "== $src"
  hyperfine --warmup 2 --runs 10 --style basic --export-markdown "$WORK/$src.md" \
    -n zelvo "$THUMB $WORK/$src $WORK/z.jpg" \
    -n vipsthumbnail "vipsthumbnail $WORK/$src -s 720x -o $WORK/v.jpg[Q=86]" \
    -n imagemagick "convert $WORK/$src -thumbnail 720x -quality 86 $WORK/m.jpg"
  cat "$WORK/$src.md"
  for cmd in "$THUMB $WORK/$src $WORK/z.jpg" "vipsthumbnail $WORK/$src -s 720x -o $WORK/v.jpg[Q=86]"; do
    rss=$(/usr/bin/time -v $cmd 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
    echo "peak RSS $((rss / 1024)) MB: ${cmd%% *}"
  done
done

"$PALETTE" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
