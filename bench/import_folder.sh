#!/usr/bin/env bash
# Importing a folder of 200 pictures, side by side with vipsthumbnail over the
# same files: 40 JPEGs of 6000 × 4000 (24 MP), 90 phone-size JPEGs of
# 4032 × 3024, 30 PNGs of 2000 × 1500, 20 PNGs with alpha of 1500 × 1500,
# 15 WebPs of 2000 × 1500 and 5 HEICs of 4032 × 3024. Then the same folder a
# second time (all duplicates). Wall time and peak memory of each.
#   BUILD=build-imports bench/import_folder.sh      (needs -DZELVO_BENCH=ON)
# KEEP=dir keeps the generated pictures in dir, and reuses them when dir is full.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
IMPORT="$BUILD/bench/import_folder"
RUNS=${RUNS:-3}
for tool in vips vipsthumbnail heif-enc convert /usr/bin/time "$IMPORT"; do
  command -v "$tool" >/dev/null || [ -x "$tool" ] || {
    echo "missing $tool (build: cmake --build $BUILD --target import_folder)" >&2
    exit 1
  }
done

WORK=$(mktemp -d /tmp/zelvo-import-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export VIPS_WARNING=0
PICS=${KEEP:-$WORK/pics}
mkdir -p "$PICS"
if [ "$(ls "$PICS" | wc -l)" -ne 200 ]; then

  # Photo-like content: fractal plasma with a fixed seed plus grain, so each
  # picture compresses like a photograph; a contrast and brightness change per
  # file makes the bytes of every picture different.
  convert -seed 7 -size 1500x1000 plasma:fractal -depth 8 "$WORK/plasma.png"
  vips resize "$WORK/plasma.png" "$WORK/big.tif" 4
  vips gaussnoise "$WORK/noise.tif" 6000 4000 --sigma 12 --mean 0
  vips add "$WORK/big.tif" "$WORK/noise.tif" "$WORK/base.tif"
  vips cast "$WORK/base.tif" "$WORK/base8.tif" uchar
  vips crop "$WORK/base8.tif" "$WORK/phone.tif" 0 0 4032 3024
  vips crop "$WORK/base8.tif" "$WORK/mid.tif" 0 0 2000 1500
  vips crop "$WORK/base8.tif" "$WORK/sq.tif" 0 0 1500 1500
  vips bandjoin_const "$WORK/sq.tif" "$WORK/sqa.tif" 180

  n=0
  variant() {  # SRC OUT: the source with this file's own contrast and brightness
    n=$((n + 1))
    vips linear "$1" "$2" --uchar -- "0.$((9999 - n))" $((n % 40 - 20))
  }
  for i in $(seq 1 40); do variant "$WORK/base8.tif" "$PICS/camera-$i.jpg[Q=90]"; done
  for i in $(seq 1 90); do variant "$WORK/phone.tif" "$PICS/phone-$i.jpg[Q=85]"; done
  for i in $(seq 1 30); do variant "$WORK/mid.tif" "$PICS/scan-$i.png"; done
  for i in $(seq 1 20); do variant "$WORK/sqa.tif" "$PICS/cutout-$i.png"; done
  for i in $(seq 1 15); do variant "$WORK/mid.tif" "$PICS/web-$i.webp[Q=80]"; done
  for i in $(seq 1 5); do
    variant "$WORK/phone.tif" "$WORK/heic-src-$i.jpg[Q=90]"
    heif-enc -q 60 -o "$PICS/IMG_$i.HEIC" "$WORK/heic-src-$i.jpg" >/dev/null
  done
fi
echo "$(ls "$PICS" | wc -l) pictures, $(du -shL "$PICS" | cut -f1)"

# Runs a command, printing its wall time and peak memory.
measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$WORK/out" 2>/dev/null
  read -r secs kb <"$WORK/time"
  printf '%-28s %7.2f s  %5d MB  %s\n' "$label" "$secs" $((kb / 1024)) "$(head -1 "$WORK/out")"
}

for run in $(seq 1 "$RUNS"); do
  echo "== run $run"
  rm -rf "$WORK/data" "$WORK/vt"
  mkdir -p "$WORK/vt"
  measure "vipsthumbnail (720 wide)" vipsthumbnail "$PICS"/* -s 720x -o "$WORK/vt/%s.jpg[Q=86]"
  measure "zelvo import" "$IMPORT" "$WORK/data" "$PICS"
  measure "zelvo import again (dups)" "$IMPORT" "$WORK/data" "$PICS"
done
