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

# ---- platform layer: full compile, beside the rest (its result is read at the end)
mkdir "$out/platform"
for f in src/platform/platform_common.cpp src/platform/platform_win32.cpp; do
  ( "$CXX_FULL" -std=c++20 -Wall -Werror -Isrc -c "$f" -o "$out/$(basename "$f").o" >"$out/platform/$(basename "$f")" 2>&1 \
      || echo "$f" >"$out/platform/$(basename "$f").failed" ) &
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
for a in -std=c++20 -Isrc "${flags[@]}"; do printf '"%s"\n' "$a" >>"$out/flags"; done

# The headers every window source parses (the ones the main build precompiles for it) are
# precompiled once and put in front of each run, as the main build does. GCC checks that
# the flags match and otherwise parses the header instead (-Winvalid-pch says so), so a
# mismatch is slow, never wrong.
cmake -DOUT="$out/pch.h" -P tools/windows_check_pch.cmake
"$CXX_SYNTAX" @"$out/flags" -x c++-header "$out/pch.h" -o "$out/pch.h.gch" \
  || { echo "The headers of the window code do not compile for Windows." >&2; exit 1; }
printf '"%s"\n' -fsyntax-only -Winvalid-pch -include "$out/pch.h" >>"$out/flags"

# ---- every other source the Windows test program does not build, in parallel
cmake -DHUB_SOURCE_DIR="$PWD" -DLIST_TO="$out/in_test_program" -P tests/windows/backend_sources.cmake
find src -name '*.cpp' ! -path src/platform/platform_posix.cpp \
  ! -path src/platform/platform_common.cpp ! -path src/platform/platform_win32.cpp | sort \
  | grep -vxF -f "$out/in_test_program" >"$out/sources" || true
[ -s "$out/sources" ] || { echo "No source left to check: the source list is wrong." >&2; exit 1; }
# The sources are checked in bundles (one compiler run parses the headers they share once),
# dealt out in turn, so neighbours of a folder, which are the ones to share a file-local
# name, land in different bundles. A bundle that fails is split in two and each half
# checked again, down to single sources, so a name two sources of a bundle both define is
# not taken for a Windows fault, and a failure names its source.
BUNDLE=${WINDOWS_CHECK_BUNDLE:-16}
mkdir "$out/log" "$out/round0"
count=$(wc -l <"$out/sources")
split -n "r/$(((count + BUNDLE - 1) / BUNDLE))" -d -a 3 "$out/sources" "$out/round0/g"
export CXX_SYNTAX out
check_group() {  # <group file> <folder of the next round>
  local group=$1 next=$2 log
  if [ "$(wc -l <"$group")" -eq 1 ]; then
    src=$(cat "$group")
    log="$out/log/$(echo "$src" | tr / _)"
    "$CXX_SYNTAX" @"$out/flags" "$src" >"$log" 2>&1 || echo "$src" >"$log.failed"
    return 0
  fi
  sed "s|.*|#include \"$PWD/&\"|" "$group" >"$group.cpp"
  "$CXX_SYNTAX" @"$out/flags" "$group.cpp" >/dev/null 2>&1 && return 0
  split -n r/2 -d -a 1 "$group" "$next/$(basename "$group")"
}
export -f check_group
round=0
while ls "$out/round$round"/g* >/dev/null 2>&1; do
  mkdir "$out/round$((round + 1))"
  ls "$out/round$round"/g* | grep -v '\.cpp$' \
    | xargs -P "$(nproc)" -I{} bash -c 'check_group "$1" "$2"' _ {} "$out/round$((round + 1))"
  round=$((round + 1))
done
wait

failed=0
for f in "$out"/platform/*.failed; do
  [ -e "$f" ] || continue
  failed=$((failed + 1))
  echo "---- $(cat "$f") (platform layer) does not compile for Windows:"
  cat "${f%.failed}"
done
[ "$failed" -eq 0 ] || { echo "The platform layer fails the Windows check." >&2; exit 1; }
for f in "$out"/log/*.failed; do
  [ -e "$f" ] || continue
  failed=$((failed + 1))
  echo "---- $(cat "$f") does not build for Windows:"
  cat "${f%.failed}"
done
if [ "$failed" -gt 0 ]; then
  echo "$failed of $count sources fail the Windows check." >&2
  exit 1
fi
echo "Windows check: platform layer compiles; all $count sources outside the Windows test program pass" \
  "($(wc -l <"$out/in_test_program") more are built by it)."
