#!/usr/bin/env bash
# Builds zelvo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD=${ZELVO_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zelvo
exec "$(find "$BUILD" -type f -name zelvo -perm -u+x | head -n 1)"
