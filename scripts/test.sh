#!/usr/bin/env bash
# Builds zelvo and runs every test: native (CTest, with the real-window tests
# under Xvfb) and the page tests (Node's test runner and Chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD=${ZELVO_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
# One X server for the native tests: the GTK ones need a display.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -LE e2e
# The real-window tests drive pointer moves and window drags by timing, each on
# an X server of its own; they run one at a time on an otherwise idle machine,
# and a run cut short by a slow machine gets one more try.
ctest --test-dir "$BUILD" --output-on-failure -L e2e --repeat until-pass:2
# The page: Node's unit tests and Chromium against the mock, files side by side;
# then the page in the real window, one file at a time (each drives its own
# window by timing). A file that failed among the others, or a window file
# cut short by a slow machine, gets one more try alone; failing again fails the run.
shopt -s nullglob
page_window=(tests/page/*window.test.mjs)
page_other=()
for f in tests/page/*.test.mjs; do
  case "$f" in *window.test.mjs) ;; *) page_other+=("$f") ;; esac
done
page_logs=$(mktemp -d)
trap 'rm -rf "$page_logs"' EXIT
export ZELVO_BUILD_DIR="$BUILD" page_logs
printf '%s\n' "${page_other[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  'log="$page_logs/$(basename "$1").log"; node --test "$1" >"$log" 2>&1 || echo "$1" >>"$page_logs/failed"' _ {}
cat "$page_logs"/*.log
if [ -f "$page_logs/failed" ]; then
  while read -r f; do
    echo "== $f failed among the others; once more alone"
    node --test "$f" </dev/null
  done <"$page_logs/failed"
fi
for f in "${page_window[@]}"; do
  node --test "$f" || node --test "$f"
done
