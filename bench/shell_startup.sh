#!/usr/bin/env bash
# Start-up to painted page: zelvo against WebKitGTK's own MiniBrowser opening the
# same page files (the build's served page tree) from disk.
# Usage: bench/shell_startup.sh <build-dir> [runs]   (starts its own Xvfb)
set -euo pipefail
BUILD=$(realpath "${1:?usage: shell_startup.sh <build-dir> [runs]}")
RUNS=${2:-15}
if [ -z "${ZELVO_IN_XVFB:-}" ]; then
  ZELVO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$BUILD" "$RUNS"
fi
PROBE=$BUILD/bench/bench_first_paint_probe
ZELVO=$BUILD/src/main/zelvo
MINI=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
PAGE=$BUILD/page/index.html
HOME=$(mktemp -d /tmp/zelvo-bench-XXXXXX)
export HOME XDG_DATA_HOME=$HOME/data XDG_CACHE_HOME=$HOME/cache XDG_CONFIG_HOME=$HOME/config NO_AT_BRIDGE=1
trap 'rm -rf "$HOME"' EXIT
SETTLE=5000

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# One run each first: caches, the library and WebKit's data folders get made.
"$PROBE" 1320 860 $SETTLE "$ZELVO" >/dev/null 2>&1 || true
"$PROBE" 1320 860 $SETTLE "$MINI" "file://$PAGE" >/dev/null 2>&1 || true

: >"$HOME/zelvo.txt"; : >"$HOME/mini.txt"
for ((i = 0; i < RUNS; i++)); do
  # A run whose window did not appear within the settle time is left out.
  { "$PROBE" 1320 860 $SETTLE "$ZELVO" 2>/dev/null || true; } | awk '{print $2, $1, $3}' >>"$HOME/zelvo.txt"
  { "$PROBE" 1320 860 $SETTLE "$MINI" "file://$PAGE" 2>/dev/null || true; } | awk '{print $2, $1, $3}' >>"$HOME/mini.txt"
done
z=$(cut -d' ' -f1 "$HOME/zelvo.txt" | median); zw=$(cut -d' ' -f2 "$HOME/zelvo.txt" | median); zc=$(cut -d' ' -f3 "$HOME/zelvo.txt" | median)
m=$(cut -d' ' -f1 "$HOME/mini.txt" | median); mw=$(cut -d' ' -f2 "$HOME/mini.txt" | median); mc=$(cut -d' ' -f3 "$HOME/mini.txt" | median)
echo "runs: $RUNS, page tree: $(du -sb "$BUILD/page" | cut -f1) bytes, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "zelvo:       window shown ${zw} ms, page painted ${z} ms, complete ${zc} ms (medians)"
echo "MiniBrowser: window shown ${mw} ms, page painted ${m} ms, complete ${mc} ms (medians)"
awk -v z="$z" -v m="$m" 'BEGIN {printf "zelvo / MiniBrowser: %.2f\n", z / m}'
echo "zelvo runs (painted, shown, complete):"; tr '\n' ';' <"$HOME/zelvo.txt"; echo
echo "MiniBrowser runs:"; tr '\n' ';' <"$HOME/mini.txt"; echo
