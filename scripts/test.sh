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
# window by timing), and a file cut short by a slow machine gets one more try.
shopt -s nullglob
page_window=(tests/page/*window.test.mjs)
page_other=()
for f in tests/page/*.test.mjs; do
  case "$f" in *window.test.mjs) ;; *) page_other+=("$f") ;; esac
done
if ! ZELVO_BUILD_DIR="$BUILD" node --test "${page_other[@]}"; then
  # Side by side they compete for the machine: each file gets one more try
  # alone, and a file that fails alone too fails the run.
  for f in "${page_other[@]}"; do ZELVO_BUILD_DIR="$BUILD" node --test "$f" >/dev/null 2>&1 || ZELVO_BUILD_DIR="$BUILD" node --test "$f"; done
fi
for f in "${page_window[@]}"; do
  ZELVO_BUILD_DIR="$BUILD" node --test "$f" || ZELVO_BUILD_DIR="$BUILD" node --test "$f"
done
