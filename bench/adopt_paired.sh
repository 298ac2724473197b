#!/usr/bin/env bash
# The adoption of a user's UEVR folder of about 1 GiB (64 files of 16 MiB, 500 small ones, the
# injector and backend) against `cp -r` of the same folder beside it, in turns in each round (the
# order alternates). Each side's time is its own (bench_adopt times the adoption alone), after a
# `sync`, its setup untimed. Prints each side's median and the median of the rounds' ratios.
# Needs a build with -DHUB_BUILD_BENCH=ON.
#   bench/adopt_paired.sh <bin-dir> [rounds=5]
set -euo pipefail
bin=$1; rounds=${2:-5}
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-adopt}
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/game" "$dir/game.data" "$dir/cp"' EXIT
src="$dir/UEVR"
if [ ! -f "$src/.complete" ]; then
    rm -rf "$src"; mkdir -p "$src/plugins" "$src/profiles"
    head -c 4194304 /dev/urandom >"$src/UEVRInjector.exe"
    head -c 8388608 /dev/urandom >"$src/UEVRBackend.dll"
    for i in $(seq 64); do head -c 16777216 /dev/urandom >"$src/plugins/p$i.bin"; done
    for i in $(seq 500); do head -c 4096 /dev/urandom >"$src/profiles/c$i.txt"; done
    touch "$src/.complete"
fi
cat "$src"/plugins/* >/dev/null
hub_side() { "$bin/bench_adopt" "$src" "$dir/game" | awk -v r="$1" '{ print r, "hub", $2 }'; }
cp_side() {
    rm -rf "$dir/cp"; mkdir -p "$dir/cp"; cp -r "$src" "$dir/cp/UEVR"; sync
    local t0 t1; t0=$(date +%s.%N); cp -r "$dir/cp/UEVR" "$dir/cp/copy"; t1=$(date +%s.%N)
    echo "$1 cp $(echo "$t1 - $t0" | bc -l)"
}
for r in $(seq "$rounds"); do
    if (( r % 2 )); then hub_side "$r" >>"$times"; cp_side "$r" >>"$times"
    else cp_side "$r" >>"$times"; hub_side "$r" >>"$times"; fi
done
awk '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2] = $3; if ($1 > n) n = $1 }
    END {
        for (i = 1; i <= n; ++i) { h[i] = t[i, "hub"]; c[i] = t[i, "cp"]; q[i] = h[i] / c[i] }
        printf "adoption of a 1 GiB folder: %.3f s, cp -r %.3f s (medians of %d rounds); adoption / cp -r %.2f (median of the rounds)\n",
               median(h, n), median(c, n), n, median(q, n)
    }' "$times"
