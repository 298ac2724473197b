#!/usr/bin/env bash
# Two builds of one benchmark program side by side: rounds taking turns (before, after,
# after, before, ...), then the median of each benchmark line's wall time per build.
# For the google-benchmark programs (bench_detect, bench_extract, ...).
#   bench/paired_rounds.sh <before-bin-dir> <after-bin-dir> <rounds> <program> [benchmark args...]
# Pin both to two cores with: taskset -c 0,1 bench/paired_rounds.sh ...
set -euo pipefail
before=$1; after=$2; rounds=$3; program=$4; shift 4
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for r in $(seq "$rounds"); do
    if (( r % 2 )); then order="before after"; else order="after before"; fi
    for side in $order; do
        dir=$before; [ "$side" = after ] && dir=$after
        "$dir/$program" --benchmark_format=csv "$@" 2>/dev/null |
            awk -F, -v side="$side" '/^"BM_/ { gsub(/"/, "", $1); print side, $1, $3, $5 }' >>"$out"
    done
done
# side name real_time unit -> median per (name, side)
sort -k2,2 -k1,1 -k3,3g "$out" | awk '
    { key = $2 " " $1; v[key, ++n[key]] = $3; unit[key] = $4; if (!(key in seen)) { seen[key] = 1; keys[++k] = key } }
    END {
        for (i = 1; i <= k; ++i) { key = keys[i]; c = n[key]
            m = (c % 2) ? v[key, (c + 1) / 2] : (v[key, c / 2] + v[key, c / 2 + 1]) / 2
            printf "%-48s %-6s median %10.3f %s (%d rounds)\n", substr(key, 1, index(key, " ") - 1), substr(key, index(key, " ") + 1), m, unit[key], c }
    }'
