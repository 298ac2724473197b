#!/usr/bin/env bash
# Installs what is needed, builds and starts the hub.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
exec ./build/bin/ZOVOZEROV-AZ-IZO
