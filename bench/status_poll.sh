#!/usr/bin/env bash
# Times one status-poll tick of RE2, SH2, DI2, HL and SWJO in fixture worlds of 5, 50 and 500
# Steam libraries (for DI2, HL and SWJO also the tick after a fresh platform scan, and before
# any). Not run by CI.
#   bench/status_poll.sh [benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUB_BUILD_BENCH=ON -DHUB_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-4}" --target bench_status_poll >/dev/null
"$BUILD/bin/bench_status_poll" "$@"
