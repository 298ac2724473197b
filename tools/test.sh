#!/usr/bin/env bash
# Installs what is needed, builds and runs every test, runs the fuzz targets for a few seconds
# each, checks that every source builds for Windows, then runs the Windows test program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$(nproc)"

# The Windows side needs nothing of the Linux build. Its source check and its test program
# compile beside the Linux tests and the fuzz runs, taking the time those spend waiting;
# its output is shown after theirs. (At a lower priority it starved behind any other
# process on the same cores.)
win_log=$(mktemp)
trap 'rm -f "$win_log"' EXIT
(bash tools/check_windows_build.sh && WINDOWS_BUILD_ONLY=1 bash tools/windows_tests.sh) >"$win_log" 2>&1 &
win_pid=$!
status=0
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300) || status=$?
if [ "$status" -eq 0 ]; then bash tools/fuzz.sh || status=$?; fi
win_status=0
wait "$win_pid" || win_status=$?
cat "$win_log"
[ "$status" -eq 0 ] || exit "$status"
[ "$win_status" -eq 0 ] || exit "$win_status"
bash tools/windows_tests.sh --gtest_brief=1
