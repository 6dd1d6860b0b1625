#!/usr/bin/env bash
# Importing again a folder whose pictures are all in the library already, beside
# `cat` of the same files (both from the page cache after a first read), as MB/s.
# Two folders: 12 camera-size JPEGs (about 12 MB each) and 2,000 small JPEGs
# (about 250 KB each). Every file is a real picture made distinct by bytes after
# its end, so the first import decodes each and the second finds each by hash.
#   BUILD=build-x bench/import_again.sh     (needs -DZELVO_BENCH=ON)
# RUNS=n repetitions (median printed), KEEP=dir keeps the pictures between runs,
# ZELVO_READ_AHEAD=0 imports without reading ahead (the batch as it was).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
IMPORT="$BUILD/bench/import_folder"
RUNS=${RUNS:-5}
for tool in vips "$IMPORT"; do
  command -v "$tool" >/dev/null || [ -x "$tool" ] || {
    echo "missing $tool (build: cmake --build $BUILD --target import_folder)" >&2
    exit 1
  }
done

WORK=$(mktemp -d /tmp/zelvo-import-again-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export VIPS_WARNING=0
PICS=${KEEP:-$WORK/pics}

# make_set DIR COUNT WIDTH HEIGHT QUALITY: COUNT copies of one noisy JPEG, each
# with its own number appended after the picture's end.
make_set() {
  local dir=$1 count=$2 w=$3 h=$4 q=$5
  [ "$(ls "$dir" 2>/dev/null | wc -l)" -eq "$count" ] && return
  rm -rf "$dir" && mkdir -p "$dir"
  vips gaussnoise "$WORK/noise.v" "$w" "$h" --sigma 40 --mean 128
  vips cast "$WORK/noise.v" "$WORK/noise8.v" uchar
  vips bandjoin "$WORK/noise8.v $WORK/noise8.v $WORK/noise8.v" "$WORK/rgb.v"
  vips copy "$WORK/rgb.v" "$WORK/base.jpg[Q=$q]"
  for i in $(seq 1 "$count"); do
    { cat "$WORK/base.jpg"; printf 'zelvo-bench-%08d' "$i"; } >"$dir/$(printf 'p%05d' "$i").jpg"
  done
}
make_set "$PICS/camera" 12 4000 3000 92
make_set "$PICS/small" 2000 640 480 90

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }

for set in camera small; do
  dir="$PICS/$set"
  mb=$(du -smL --apparent-size "$dir" | cut -f1)
  data="$WORK/data-$set"
  rm -rf "$data"
  first=$("$IMPORT" "$data" "$dir")
  cat "$dir"/* >/dev/null
  cats=() agains=()
  for run in $(seq 1 "$RUNS"); do
    t0=$(now)
    cat "$dir"/* >/dev/null
    t1=$(now)
    out=$("$IMPORT" "$data" "$dir")
    t2=$(now)
    cats+=("$(echo "$t1 - $t0" | bc -l)")
    # The batch's own time (printed by import_folder), without opening the library.
    agains+=("$(echo "$out" | sed -n 's/.*batch \([0-9]*\) ms.*/\1/p')")
  done
  cat_s=$(printf '%s\n' "${cats[@]}" | median)
  again_ms=$(printf '%s\n' "${agains[@]}" | median)
  printf '%-7s %5d files %5d MB | first: %s\n' "$set" "$(ls "$dir" | wc -l)" "$mb" "$first"
  printf '        again: %s\n' "$out"
  printf '        again median %6.0f ms = %6.0f MB/s | cat median %6.0f ms = %6.0f MB/s | ratio %.1f\n' \
    "$again_ms" "$(echo "$mb / ($again_ms / 1000)" | bc -l)" "$(echo "$cat_s * 1000" | bc -l)" \
    "$(echo "$mb / $cat_s" | bc -l)" "$(echo "$again_ms / ($cat_s * 1000)" | bc -l)"
done
