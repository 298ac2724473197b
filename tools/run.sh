#!/usr/bin/env bash
# Installs what is needed, builds and starts the hub.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only the program: the test programs are built by tools/test.sh.
cmake --build build -j "$(nproc)" --target ZOVOZEROV-AZ-IZO
exec ./build/bin/ZOVOZEROV-AZ-IZO
