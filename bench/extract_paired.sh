#!/usr/bin/env bash
# Two builds of extract_zip and bsdtar on bench_extract's archives ("small": 200 MB in 3,000
# entries; "large": one stored member of 1 GiB), taking turns in each round (the order
# rotates), then each one's median wall time, archive by archive.
#   bench/extract_paired.sh <before-bin-dir> <after-bin-dir> [rounds=6] [small|large|both=both]
# Pin to two cores with: taskset -c 0,1 bench/extract_paired.sh ...
set -euo pipefail
before=$1; after=$2; rounds=${3:-6}; which=${4:-both}
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-extract}
case $which in both) kinds=(small large) ;; small | large) kinds=("$which") ;;
*) echo "usage: $0 <before-bin-dir> <after-bin-dir> [rounds] [small|large|both]" >&2; exit 2 ;; esac
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/bsdtar-out"' EXIT
run() {  # <side> <kind> <archive>
    case $1 in
    before) "$before/bench_extract" --once "$2" | awk -v w=before '{print w, $2}' ;;
    after) "$after/bench_extract" --once "$2" | awk -v w=after '{print w, $2}' ;;
    bsdtar)
        rm -rf "$dir/bsdtar-out"; mkdir -p "$dir/bsdtar-out"
        local t0 t1; t0=$(date +%s.%N); bsdtar -xf "$3" -C "$dir/bsdtar-out"; t1=$(date +%s.%N)
        rm -rf "$dir/bsdtar-out"
        awk -v a="$t0" -v b="$t1" 'BEGIN { printf "bsdtar %.4f\n", b - a }' ;;
    esac
}
sides=(before after bsdtar)
for kind in "${kinds[@]}"; do
    "$after/bench_extract" --once "$kind" >/dev/null  # makes the archive when missing
    archive=$(ls "$dir"/bench-extract-"$kind"-*.zip | head -1)
    : >"$times"
    for r in $(seq "$rounds"); do
        for k in 0 1 2; do run "${sides[$(( (r + k) % 3 ))]}" "$kind" "$archive" >>"$times"; done
    done
    echo "$kind archive ($(basename "$archive")):"
    sort -k1,1 -k2,2g "$times" | awk '
        { v[$1, ++n[$1]] = $2 }
        END {
            for (s in n) { c = n[s]; m[s] = (c % 2) ? v[s, (c + 1) / 2] : (v[s, c / 2] + v[s, c / 2 + 1]) / 2
                           printf "  %-7s median %.3f s (%d rounds)\n", s, m[s], c }
            printf "  before / bsdtar %.2f, after / bsdtar %.2f\n", m["before"] / m["bsdtar"], m["after"] / m["bsdtar"]
        }'
done
