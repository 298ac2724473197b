#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in a folder of their own, then runs each for a few
# seconds from its seed corpus. A crash, a leak or undefined behaviour fails the run and
# leaves the input that caused it in the build folder's "findings".
#   FUZZ_BUILD_ONLY  1: build the targets, run nothing
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-5}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DHUB_BUILD_FUZZ=ON -DHUB_BUILD_TESTS=OFF ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER}
cmake --build "$BUILD" --target hub_fuzzers -j "$(nproc)"
[ "${FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0
mkdir -p "$BUILD/findings" "$BUILD/logs"
# The targets run side by side; each one's output goes to its log, shown when it fails.
names=() pids=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work="$BUILD/corpus/$name"  # new inputs land here; the committed seeds stay as they are
  mkdir -p "$work"
  "$BUILD/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/findings/$name-" "$work" "$corpus" >"$BUILD/logs/$name.log" 2>&1 &
  names+=("$name") pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz_${names[$i]}: $(grep -m1 -o 'Done [0-9]* runs' "$BUILD/logs/${names[$i]}.log" || echo done)"
  else
    echo "fuzz_${names[$i]} FAILED:"; cat "$BUILD/logs/${names[$i]}.log"; failed=1
  fi
done
exit "$failed"
