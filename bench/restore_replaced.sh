#!/usr/bin/env bash
# The restore of an install that replaced every file it wrote (the game held its own file at each
# name, so the restore puts each back), two builds of it, for 3,000 and 6,000 small files: in each
# round the builds take turns at each count (the order alternates), each after a `sync`, the
# install and the game's own files untimed (bench_small_files --restore-replaced). Prints each
# side's median, the median of the rounds' after / before ratios, and 6,000 over 3,000 for each
# build (about 2.0 where the restore is linear in the names it puts back). Needs builds with
# -DHUB_BUILD_BENCH=ON; the same bench_small_files source in both.
#   bench/restore_replaced.sh <before-bin-dir> <after-bin-dir> [rounds=9] [small-count=3000]
# Pin to two cores with: taskset -c 0,1 bench/restore_replaced.sh ...
set -euo pipefail
before=$1; after=$2; rounds=${3:-9}; small=${4:-3000}; large=$((small * 2))
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-restore-replaced}
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/game" "$dir/game.data"' EXIT
mkdir -p "$dir"
for n in "$small" "$large"; do
    "$after/bench_small_files" --make "$dir/source-$n" "$n"
    cat $(find "$dir/source-$n" -type f) >/dev/null
done
run() {  # <side> <count>: prints "<side> <count> <seconds>"
    local bin=$before; [ "$1" = after ] && bin=$after
    sync
    "$bin/bench_small_files" --restore-replaced "$dir/source-$2" "$dir/game" | awk -v s="$1" -v n="$2" '{ print s, n, $2 }'
}
for r in $(seq "$rounds"); do
    if (( r % 2 )); then order=(before after); else order=(after before); fi
    for n in "$small" "$large"; do
        for side in "${order[@]}"; do run "$side" "$n" | awk -v r="$r" '{ print r, $0 }' >>"$times"; done
    done
done
awk -v small="$small" -v large="$large" '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2, $3] = $4; if ($1 > n) n = $1 }
    END {
        for (i = 1; i <= n; ++i) {
            bs[i] = t[i, "before", small]; as[i] = t[i, "after", small]; bl[i] = t[i, "before", large]; al[i] = t[i, "after", large]
            rs[i] = as[i] / bs[i]; rl[i] = al[i] / bl[i]; gb[i] = bl[i] / bs[i]; ga[i] = al[i] / as[i]
        }
        printf "%d replaced files: before %.3f s, after %.3f s; after / before %.2f\n", small, median(bs, n), median(as, n), median(rs, n)
        printf "%d replaced files: before %.3f s, after %.3f s; after / before %.2f\n", large, median(bl, n), median(al, n), median(rl, n)
        printf "%d over %d (median of the rounds): before %.2f, after %.2f (%d rounds)\n", large, small, median(gb, n), median(ga, n), n
    }' "$times"
