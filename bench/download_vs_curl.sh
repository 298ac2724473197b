#!/usr/bin/env bash
# Times download_file and download_file_with_progress against `curl -s -o` on a
# 256 MiB file from the loopback server, each download a process of its own timed
# whole on both sides, the three taking turns in each round and each download
# writing a new file, and prints the ratios (curl's time / ours; the aim is 0.9 or
# more), then the first request of a process apart. Not run by CI.
#   bench/download_vs_curl.sh [size_mib=256] [rounds=5]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-bench}
command -v curl >/dev/null || { echo "curl is needed for the comparison" >&2; exit 1; }
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUB_BUILD_BENCH=ON -DHUB_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-4}" --target bench_download >/dev/null
"$BUILD/bin/bench_download" "$@"
