#!/usr/bin/env bash
# Time from process start to the first paint of the main window with its poster cards,
# maximised by a window manager (openbox) under Xvfb, in a private data folder. Needs a build
# with -DHUB_BUILD_BENCH=ON, and openbox.
#   bench/first_paint.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-10}
bin="$build/bin/bench_first_paint"
[ -x "$bin" ] || { echo "missing $bin: configure with -DHUB_BUILD_BENCH=ON and build bench_first_paint" >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is needed: the window is measured maximised" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The measured loop runs inside the X server's session; it is written out because
# xvfb-run's shell drops exported functions.
cat >"$work/loop.sh" <<'LOOP'
bin=$1; work=$2; n=$3
for i in $(seq "$n"); do
    start=$(date +%s.%N)
    out=$(LOCALAPPDATA="$work/local" APPDATA="$work/roaming" USERPROFILE="$work/home" HOME="$work/home" \
          "$bin" 2>/dev/null)
    paint=$(awk '/^first_paint_epoch/ {print $2}' <<<"$out")
    inproc=$(awk '/^in_process_ms/ {print $2}' <<<"$out")
    awk -v s="$start" -v p="$paint" -v i="$inproc" 'BEGIN { printf "%.1f %s\n", (p - s) * 1000, i }'
done
LOOP

# One warm-up run (font cache, first state file), then the measured runs on one X server.
cat >"$work/session.sh" <<'SESSION'
bin=$1; work=$2; runs=$3
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
bash "$work/loop.sh" "$bin" "$work" 1 >/dev/null
bash "$work/loop.sh" "$bin" "$work" "$runs"
kill "$wm"
SESSION
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/session.sh" "$bin" "$work" "$runs" >"$work/times"
sort -n "$work/times" | awk '
    { total[NR] = $1; inproc[NR] = $2 }
    END {
        n = NR; mid = int((n + 1) / 2)
        printf "runs %d\nstart to first card paint: median %.1f ms, min %.1f ms, max %.1f ms\n", n, total[mid], total[1], total[n]
        printf "(of which inside main: median %s ms)\n", inproc[mid]
    }'
