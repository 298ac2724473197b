#!/usr/bin/env bash
# Times sha256_file against coreutils' sha256sum on a 1 GiB file and prints the ratio
# (hub time / sha256sum time; below 1.0 means the hub is faster). Not run by CI.
#   bench/sha256_vs_sha256sum.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUB_BUILD_BENCH=ON -DHUB_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j4 --target bench_sha256 >/dev/null
BIN="$BUILD/bin/bench_sha256"

FILE=$(mktemp "${TMPDIR:-/tmp}/orvandel-sha256-XXXXXX")
trap 'rm -f "$FILE"' EXIT
head -c 1073741824 /dev/urandom >"$FILE"
cat "$FILE" >/dev/null  # warm the page cache so both read from memory

now() { date +%s.%N; }
t0=$(now); ours=$("$BIN" --hash-file "$FILE"); t1=$(now)
theirs=$(sha256sum "$FILE" | cut -d' ' -f1); t2=$(now)

if [ "$ours" != "$theirs" ]; then
  echo "digests differ: $ours vs $theirs" >&2
  exit 1
fi
awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {
  hub = b - a; ref = c - b;
  printf "sha256_file: %.3f s   sha256sum: %.3f s   ratio: %.2f\n", hub, ref, hub / ref }'
