#!/usr/bin/env bash
# Installs what is needed, builds and runs every test, runs the fuzz targets for a few seconds
# each, checks that every source builds for Windows, then runs the Windows test program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUB_WARNINGS_AS_ERRORS=ON
cmake --build "$BUILD" -j "$(nproc)"

# The Windows side and the fuzz targets need nothing of the Linux build, which keeps every
# core busy on its own. The Windows source check, the Windows test program and its run under
# Wine, and the fuzz targets' build go on beside the Linux tests instead, taking the time
# those spend waiting; their output is shown after the tests'. (At a lower priority they starved behind any other process on the same cores.)
win_log=$(mktemp)
fuzz_log=$(mktemp)
trap 'rm -f "$win_log" "$fuzz_log"' EXIT
(bash tools/check_windows_build.sh && bash tools/windows_tests.sh --gtest_brief=1) >"$win_log" 2>&1 &
win_pid=$!
FUZZ_BUILD_ONLY=1 bash tools/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz_pid=$!
status=0
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300) || status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
cat "$fuzz_log"
if [ "$status" -eq 0 ]; then
  status=$fuzz_status
  [ "$status" -ne 0 ] || bash tools/fuzz.sh || status=$?
fi
win_status=0
wait "$win_pid" || win_status=$?
cat "$win_log"
[ "$status" -eq 0 ] || exit "$status"
exit "$win_status"
