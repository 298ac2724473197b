#!/usr/bin/env bash
# CPU and wake-ups of the idle hub, maximised by a window manager (openbox) on a 1920x1080 Xvfb
# screen, in a fixture world with RE2 installed in a fake Steam library: with no game selected (the
# guide box pulses), with RE2 selected (two renderer buttons pulse) and with guided mode off; last,
# for scale, a bare maximised window pulsing what the guide box pulses (badge and frame ring). Needs
# a build with -DHUB_BUILD_BENCH=ON, and openbox.
#   bench/idle_cpu.sh [build-dir] [runs] [seconds]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
seconds=${3:-10}
bin="$build/bin/bench_idle_cpu"
[ -x "$bin" ] || { echo "missing $bin: configure with -DHUB_BUILD_BENCH=ON and build bench_idle_cpu" >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is needed: the window is measured maximised" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The world: a Steam folder naming one library that holds RE2, the registry file pointing at
# it, and a state file in which the start-up notices and RE2's settings popup were closed.
steam="$work/Steam"; lib="$work/Games"
mkdir -p "$steam/steamapps" "$lib/steamapps/common/RESIDENT EVIL 2  BIOHAZARD RE2" "$work/local/ORVANDEL'S VR HUB"
printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' \
    "$steam" "$lib" >"$steam/steamapps/libraryfolders.vdf"
printf '"AppState"\n{\n\t"appid"\t\t"883710"\n\t"installdir"\t\t"RESIDENT EVIL 2  BIOHAZARD RE2"\n}\n' \
    >"$lib/steamapps/appmanifest_883710.acf"
echo x >"$lib/steamapps/common/RESIDENT EVIL 2  BIOHAZARD RE2/re2.exe"
printf '{"HKCU\\\\Software\\\\Valve\\\\Steam": {"SteamPath": "%s"}}\n' "$steam" >"$work/registry.json"
cat >"$work/state.json" <<'STATE'
{"welcome_do_not_show_again": true, "welcome_message_version_seen": "welcome-message-v4-0.9.56",
 "sh2_upgrade_message_version_seen": "sh2-upgrade-message-v1-0.9.56",
 "settings_acknowledged": {"RE2": {"acknowledged": true, "version": "recommended-settings-v2", "acknowledged_at": 1}}}
STATE

# Written out because xvfb-run's shell drops exported functions. Every run starts from the same state file.
cat >"$work/loop.sh" <<'LOOP'
bin=$1; work=$2; n=$3; seconds=$4
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
for scenario in unselected RE2 off floor; do
    for i in $(seq "$n"); do
        cp "$work/state.json" "$work/local/ORVANDEL'S VR HUB/dunmere_hub_state.json"
        out=$(LOCALAPPDATA="$work/local" APPDATA="$work/roaming" USERPROFILE="$work/home" HOME="$work/home" \
              ORVANDEL_HUB_REGISTRY_FILE="$work/registry.json" ORVANDEL_HUB_LAUNCH_LOG="$work/launch.log" \
              ORVANDEL_HUB_TEST_ORIGIN=http://127.0.0.1:9 "$bin" "$scenario" 3000 $((seconds * 1000)) 2>/dev/null)
        awk -v s="$scenario" '{v[$1] = $2} END {print s, v["cpu_percent"], v["wakeups_per_s"], v["paints_per_s"],
            v["painted_kpixels_per_s"], v["pulse_running"], v["window_size"]}' <<<"$out"
    done
done
kill "$wm"
LOOP

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/loop.sh" "$bin" "$work" "$runs" "$seconds" >"$work/figures"
echo "idle hub maximised at 1920x1080, $runs runs of $seconds s per case (median; CPU in % of one core)"
for scenario in unselected RE2 off floor; do
    grep "^$scenario " "$work/figures" | sort -k2 -n | awk -v s="$scenario" '
        { cpu[NR] = $2; wake[NR] = $3; paint[NR] = $4; px[NR] = $5; pulse[NR] = $6; size[NR] = $7 }
        END {
            m = int((NR + 1) / 2)
            label = s == "unselected" ? "no game selected, guide box pulses" : s == "off" ? "guided mode off" : \
                    s == "floor" ? "(bare window, guide box pulsing)" : s " selected, two buttons pulse"
            printf "%-38s cpu %.2f%% (min %.2f, max %.2f)  wake-ups %.1f/s  paints %.1f/s  %.0f kpx/s  pulse %s  %s\n",
                   label, cpu[m], cpu[1], cpu[NR], wake[m], paint[m], px[m], pulse[m] ? "on" : "off", size[m]
        }'
done
