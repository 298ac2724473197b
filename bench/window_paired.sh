#!/usr/bin/env bash
# First paint and idle memory of two builds of the hub beside a trivial Qt Widgets window,
# on one X server ($DISPLAY, e.g. an Xvfb 1920x1080x24), rounds taking turns (the order
# rotates), medians. Needs builds with -DHUB_BUILD_BENCH=ON.
#   bench/window_paired.sh <before-bin-dir> <after-bin-dir> [rounds=7] [idle-seconds=6]
# First paint: process start to the first paint of a poster card (bench_first_paint), or
# of the trivial window (bench_trivial_window). Idle memory: VmRSS of the running program
# (ZOVOZEROV-AZ-IZO, bench_trivial_window) after idle-seconds.
# Pin to two cores with: taskset -c 0,1 bench/window_paired.sh ...
set -euo pipefail
before=$1; after=$2; rounds=${3:-7}; idle=${4:-6}
: "${DISPLAY:?an X server is needed}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/local/ORVANDEL'S VR HUB" "$work/roaming" "$work/home"
# The start-up notices were closed before: no dialog over the window.
cat >"$work/state.json" <<'STATE'
{"welcome_do_not_show_again": true, "welcome_message_version_seen": "welcome-message-v4-0.9.56",
 "sh2_upgrade_message_version_seen": "sh2-upgrade-message-v1-0.9.56"}
STATE
hub_env() {  # replaces the calling (sub)shell with the program
    cp "$work/state.json" "$work/local/ORVANDEL'S VR HUB/dunmere_hub_state.json"
    exec env LOCALAPPDATA="$work/local" APPDATA="$work/roaming" USERPROFILE="$work/home" HOME="$work/home" \
        ORVANDEL_HUB_TEST_ORIGIN=http://127.0.0.1:9 ORVANDEL_HUB_LAUNCH_LOG="$work/launch.log" "$@"
}
now() { date +%s.%N; }
# first paint in ms of one side
paint() {
    local side=$1 dir=$2 start out
    start=$(now)
    if [ "$side" = trivial ]; then
        out=$("$after/bench_trivial_window" --quit 2>/dev/null)
    else
        out=$(hub_env "$dir/bench_first_paint" 2>/dev/null)
    fi
    awk -v s="$start" '/^first_paint_epoch/ { printf "%.1f\n", ($2 - s) * 1000 }' <<<"$out"
}
# idle VmRSS in KiB of one side
rss() {
    local side=$1 dir=$2 pid
    if [ "$side" = trivial ]; then
        "$after/bench_trivial_window" >/dev/null 2>&1 &
    else
        (hub_env "$dir/ZOVOZEROV-AZ-IZO" >/dev/null 2>&1) &
    fi
    pid=$!
    sleep "$idle"
    awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}
sides=(before after trivial)
(hub_env "$after/bench_first_paint" >/dev/null 2>&1)  # warm-up: font cache, first state file
for r in $(seq "$rounds"); do
    for k in 0 1 2; do
        side=${sides[$(( (r + k) % 3 ))]}
        dir=$before; [ "$side" = after ] && dir=$after
        echo "paint $side $(paint "$side" "$dir")" >>"$work/figures"
        echo "rss $side $(rss "$side" "$dir")" >>"$work/figures"
    done
done
sort -k1,1 -k2,2 -k3,3g "$work/figures" | awk '
    { key = $1 " " $2; v[key, ++n[key]] = $3 }
    END {
        for (key in n) { c = n[key]; m[key] = (c % 2) ? v[key, (c + 1) / 2] : (v[key, c / 2] + v[key, c / 2 + 1]) / 2 }
        printf "first paint: before %.1f ms, after %.1f ms, trivial %.1f ms -> %.2fx and %.2fx the trivial window\n",
               m["paint before"], m["paint after"], m["paint trivial"], m["paint before"] / m["paint trivial"],
               m["paint after"] / m["paint trivial"]
        printf "idle RSS:    before %.1f MiB, after %.1f MiB, trivial %.1f MiB -> %.2fx and %.2fx the trivial window\n",
               m["rss before"] / 1024, m["rss after"] / 1024, m["rss trivial"] / 1024,
               m["rss before"] / m["rss trivial"], m["rss after"] / m["rss trivial"]
        printf "(%d rounds each)\n", n["paint after"]
    }'
