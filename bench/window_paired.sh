#!/usr/bin/env bash
# First paint and idle memory of two builds of the hub beside a trivial Qt Widgets window,
# each maximised by a window manager (openbox) on a 1920x1080 Xvfb screen of its own, as a
# user sees them; rounds taking turns (the order rotates), medians. Needs builds with
# -DHUB_BUILD_BENCH=ON, Xvfb, openbox and xprop.
#   bench/window_paired.sh <before-bin-dir> <after-bin-dir> [rounds=7] [idle-seconds=6]
# First paint: process start to the first paint of a poster card (bench_first_paint), or
# of the trivial window (bench_trivial_window). Idle memory: VmRSS of the running program
# (ZOVOZEROV-AZ-IZO, bench_trivial_window) after idle-seconds.
# Pin to two cores with: taskset -c 0,1 bench/window_paired.sh ...
set -euo pipefail
before=$1; after=$2; rounds=${3:-7}; idle=${4:-6}
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
x_pid=; wm_pid=
stop_screen() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop_screen EXIT
# A free display number, its server and the window manager on it.
n=60
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
export DISPLAY=":$n"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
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
    awk '/^window_size/ { print $2 }' <<<"$out" >>"$work/sizes.$side"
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
for side in before after trivial; do
    echo "window at first paint, $side: $(sort "$work/sizes.$side" | uniq -c | awk '{ printf "%s%s (%d)", sep, $2, $1; sep = ", " }')"
done
