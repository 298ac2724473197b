#!/usr/bin/env bash
# Builds the Windows test program (tests/windows) with mingw-w64 and googletest from
# its sources, and runs it under Wine in a private prefix inside the build folder.
# A machine that cannot build it or start Wine fails the run; nothing is skipped.
#   WINDOWS_BUILD_DIR  build folder (default build-windows)
#   JOBS               parallel compiles (default: the number of cores)
#   WINDOWS_BUILD_ONLY  1: build the program and the Wine prefix, run nothing
# Extra arguments go to the test program (e.g. --gtest_filter=WinProcess*). A run without a
# --gtest_filter runs the long-path table of the lane tests and the long hub-owned folder rows a second
# time under Wine's file trace, and tools/check_long_path_trace.sh fails it when a file call got a
# path past 259 characters without the extended-length form (Wine takes it, Windows would not).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)

fail() { echo "windows tests: $*" >&2; exit 1; }
command -v x86_64-w64-mingw32-g++-posix >/dev/null || fail "x86_64-w64-mingw32-g++-posix is missing (install g++-mingw-w64-x86-64)."
[ -f /usr/src/googletest/googletest/src/gtest-all.cc ] || fail "the googletest sources are missing (install libgtest-dev)."
WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || { [ -x /usr/lib/wine/wine64 ] && WINE=/usr/lib/wine/wine64; }
[ -n "$WINE" ] || fail "Wine is missing (install wine64)."
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S tests/windows -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-posix.cmake" "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"

# A private prefix, no display (console programs need none), no Mono or Gecko prompts.
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { "$WINESERVER" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX ..."
  "$WINE" wineboot --init >"$BUILD/wineboot.log" 2>&1 || { cat "$BUILD/wineboot.log" >&2; fail "Wine could not start."; }
  "$WINESERVER" -w
fi
"$WINE" cmd.exe /c exit 0 >/dev/null 2>&1 || fail "Wine could not start a program (prefix $WINEPREFIX)."
[ "${WINDOWS_BUILD_ONLY:-0}" = 1 ] && exit 0
# Drives D: and F: of the prefix, each a fresh folder of its own (a game library on a second
# disk), and on D: the links the tests need, which a Windows test program cannot make under
# Wine: a link to a folder inside a game folder, a link to a file (whose target the test
# writes), and a link at each folder the hub's kit keeps its own files in, one game folder each
# (kit-links/<folder, "/" as "-">/Game), each leading to a folder "elsewhere" beside it. Wine
# shows a folder link as a reparse point, a file link as the file.
DRIVES="$BUILD/wine-drives"
rm -rf "$DRIVES"
mkdir -p "$DRIVES/d/link-fixture/Game" "$DRIVES/d/link-fixture/elsewhere" "$DRIVES/d/link-fixture/Config" "$DRIVES/f"
ln -s ../elsewhere "$DRIVES/d/link-fixture/Game/reframework"
ln -s ../elsewhere/Engine.ini "$DRIVES/d/link-fixture/Config/Engine.ini"
component=Backup/Dunmere-Hub/RE2-Tarnvik
for place in Backup Backup/Dunmere-Hub "$component" "$component/staging" "$component/latest"; do
  fixture="$DRIVES/d/kit-links/${place//\//-}"
  mkdir -p "$fixture/Game/$(dirname "$place")" "$fixture/elsewhere"
  ln -s "$fixture/elsewhere" "$fixture/Game/$place"
done
ln -sfn "$DRIVES/d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$DRIVES/f" "$WINEPREFIX/dosdevices/f:"
# A hung test fails the run instead of holding CI.
status=0
timeout 600 "$WINE" "$BUILD/bin/windows_tests.exe" "$@" || status=$?
filtered=0
for arg in "$@"; do case $arg in --gtest_filter=*) filtered=1 ;; esac; done
if [ $filtered -eq 0 ] && [ $status -eq 0 ]; then
  trace="$BUILD/long-path-trace.log"
  echo "Tracing the file calls of the long-path table ..."
  WINEDEBUG=trace+file timeout 600 "$WINE" "$BUILD/bin/windows_tests.exe" \
    --gtest_filter='WinLaneFilesTest.GameFolders*:WinLongHubFolderTest.*' >/dev/null 2>"$trace" || status=$?
  [ $status -eq 0 ] && { bash tools/check_long_path_trace.sh "$trace" || status=$?; }
  [ $status -eq 0 ] && rm -f "$trace"
fi
rm -rf "$DRIVES"
exit $status
