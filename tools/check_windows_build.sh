#!/usr/bin/env bash
# Checks that the program still builds for Windows, with mingw-w64:
#  - the platform layer (platform_common.cpp, platform_win32.cpp) is compiled in
#    full, warnings as errors, with nothing but the standard library and Win32;
#  - every other source under src/ (found anew on each run) that the Windows test
#    program (tools/windows_tests.sh) does not build is syntax-checked for the
#    Windows target against the host's Qt, curl, libzip, OpenSSL and nlohmann
#    headers: the window code and the few back-end sources that need one of those
#    libraries. tests/windows/backend_sources.cmake says which back-end sources the
#    program builds, and fails when one would drop out of both. The posix-threads
#    compiler is used there: the win32-threads one has no std::mutex, which the
#    program uses.
# platform_posix.cpp is the substitute for other systems and is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX_FULL=x86_64-w64-mingw32-g++
CXX_SYNTAX=x86_64-w64-mingw32-g++-posix
for c in "$CXX_FULL" "$CXX_SYNTAX"; do
  command -v "$c" >/dev/null || { echo "$c is missing (install g++-mingw-w64-x86-64)." >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# ---- platform layer: full compile
for f in src/platform/platform_common.cpp src/platform/platform_win32.cpp; do
  "$CXX_FULL" -std=c++20 -Wall -Werror -Isrc -c "$f" -o "$out/$(basename "$f").o"
done

# ---- include shim: the libraries' own header folders, linked in by name, so
# that none of the host's C library headers gets in front of mingw's.
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
slots=0
flags=()
add_headers() {  # <header or folder name> <pkg-config name>
  local name=$1 pkg=$2 dir seen="" slot=0
  for dir in "$(pkg-config --variable=includedir "$pkg" 2>/dev/null)" "/usr/include/$multiarch" /usr/include; do
    [ -n "$dir" ] && [ -e "$dir/$name" ] || continue
    case " $seen " in *" $dir "*) continue ;; esac
    seen="$seen $dir"
    # OpenSSL keeps part of its headers in the multiarch folder: each place gets its own slot.
    mkdir -p "$out/inc$slot"
    ln -s "$dir/$name" "$out/inc$slot/$name"
    slot=$((slot + 1))
  done
  [ "$slot" -gt 0 ] || { echo "Header $name ($pkg) not found; run tools/deps.sh." >&2; exit 1; }
  [ "$slot" -le "$slots" ] || slots=$slot
}
add_headers curl libcurl
add_headers zip.h libzip
add_headers zipconf.h libzip
add_headers openssl openssl
add_headers nlohmann nlohmann_json
for i in $(seq 0 $((slots - 1))); do flags+=("-isystem" "$out/inc$i"); done

qt=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || true)
[ -d "$qt/QtCore" ] || qt=/usr/include/$multiarch/qt6
[ -d "$qt/QtCore" ] || { echo "The Qt 6 headers were not found; run tools/deps.sh." >&2; exit 1; }
flags+=("-isystem" "$qt")
for m in QtCore QtGui QtWidgets; do flags+=("-isystem" "$qt/$m"); done

# A response file carries the flags to each parallel compiler run.
: >"$out/flags"
for a in -std=c++20 -fsyntax-only -Isrc "${flags[@]}"; do printf '"%s"\n' "$a" >>"$out/flags"; done

# ---- every other source the Windows test program does not build, in parallel
cmake -DHUB_SOURCE_DIR="$PWD" -DLIST_TO="$out/in_test_program" -P tests/windows/backend_sources.cmake
find src -name '*.cpp' ! -path src/platform/platform_posix.cpp \
  ! -path src/platform/platform_common.cpp ! -path src/platform/platform_win32.cpp | sort \
  | grep -vxF -f "$out/in_test_program" >"$out/sources" || true
[ -s "$out/sources" ] || { echo "No source left to check: the source list is wrong." >&2; exit 1; }
# The sources are checked in bundles of a few (one compiler run parses the headers they share
# once); a bundle that fails is checked again source by source, so a name two sources of a
# bundle both define is not taken for a Windows fault, and a failure names its source.
BUNDLE=${WINDOWS_CHECK_BUNDLE:-8}
mkdir "$out/log" "$out/bundle"
split -l "$BUNDLE" -d -a 3 "$out/sources" "$out/bundle/b"
for b in "$out"/bundle/b[0-9][0-9][0-9]; do
  sed "s|.*|#include \"$PWD/&\"|" "$b" >"$b.cpp"
done
export CXX_SYNTAX out
check_bundle() {
  "$CXX_SYNTAX" @"$out/flags" "$1.cpp" >/dev/null 2>&1 && return 0
  while read -r src; do
    log="$out/log/$(echo "$src" | tr / _)"
    "$CXX_SYNTAX" @"$out/flags" "$src" >"$log" 2>&1 || echo "$src" >"$log.failed"
  done <"$1"
}
export -f check_bundle
ls "$out"/bundle/b[0-9][0-9][0-9] | xargs -P "$(nproc)" -I{} bash -c 'check_bundle "$1"' _ {}

failed=0
for f in "$out"/log/*.failed; do
  [ -e "$f" ] || continue
  failed=$((failed + 1))
  echo "---- $(cat "$f") does not build for Windows:"
  cat "${f%.failed}"
done
count=$(wc -l <"$out/sources")
if [ "$failed" -gt 0 ]; then
  echo "$failed of $count sources fail the Windows check." >&2
  exit 1
fi
echo "Windows check: platform layer compiles; all $count sources outside the Windows test program pass" \
  "($(wc -l <"$out/in_test_program") more are built by it)."
