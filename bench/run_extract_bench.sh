#!/usr/bin/env bash
# Builds the benchmarks (Release) and compares extract_zip with `bsdtar -xf` on generated
# archives (200 MB in 3,000 entries; one member of 1 GiB, stored and deflated), the two
# taking turns in each round. Not part of CI. The archives are kept in $HUB_BENCH_DIR (default:
# <tmp>/orvandel-bench-extract) for later runs, and made again when the code that
# generates them changed.
#   bench/run_extract_bench.sh [rounds=5] [small|large|deflated|all=all]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-bench}
command -v bsdtar >/dev/null || { echo "bsdtar is needed for the comparison" >&2; exit 1; }
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUB_BUILD_BENCH=ON -DHUB_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-4}" --target bench_extract
"$BUILD/bin/bench_extract" "$@"
