#!/usr/bin/env bash
# Installs what is needed, builds and runs every test, runs the fuzz targets for a few seconds
# each, checks that every source builds for Windows, then runs the Windows test program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$(nproc)"
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300)
bash tools/fuzz.sh
bash tools/check_windows_build.sh
bash tools/windows_tests.sh --gtest_brief=1
