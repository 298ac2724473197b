#!/usr/bin/env bash
# Compiles the Win32 platform layer with mingw-w64 so it stays buildable for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for f in src/platform/platform_common.cpp src/platform/platform_win32.cpp; do
  [ -f "$f" ] || continue
  x86_64-w64-mingw32-g++ -std=c++20 -Wall -Werror -Isrc -c "$f" -o "$out/$(basename "$f").o"
done
echo "Windows platform layer compiles."
