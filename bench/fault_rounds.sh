#!/usr/bin/env bash
# The fault harness's long run: the native half killed at ROUNDS (default 200)
# seeded moments, each followed by a start and the checks of
# tests/fault/fault_rounds.cpp. SEED defaults to the time, and is printed; a
# failing run is replayed with the same SEED and ROUNDS.
#   BUILD=build-fault bench/fault_rounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
FAULT="$BUILD/tests/fault/zelvo-fault"
[ -x "$FAULT" ] || { echo "missing $FAULT (build: cmake --build $BUILD --target zelvo-fault)" >&2; exit 1; }
ROUNDS=${ROUNDS:-200}
SEED=${SEED:-$(date +%s)}
KILL_MAX_MS=${KILL_MAX_MS:-2500}
export VIPS_WARNING=0
/usr/bin/time -f "wall %e s, peak %M KiB" "$FAULT" rounds --rounds "$ROUNDS" --seed "$SEED" --kill-max-ms "$KILL_MAX_MS" ${KEEP:+--keep}
