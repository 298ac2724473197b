#!/usr/bin/env bash
# An install of 3,000 small files (100 bytes to 16 KiB, 24 MB in all) through the install kit,
# two builds of it, beside `cp -r` of the same folder: the three take turns in each round (the
# order rotates), each into a target removed beforehand and after a `sync`, both outside its
# timing, the source read from the page cache. The kit's time is the transaction's own (restore
# point, journal, copies, manifest; bench_small_files --once), cp's the whole process. Prints
# each side's median and the medians of the rounds' ratios (above 1.0: slower than cp). Needs
# builds with -DHUB_BUILD_BENCH=ON; give one bin folder twice to measure a single build.
#   bench/small_files_copy.sh <before-bin-dir> <after-bin-dir> [rounds=9] [--restore | --restore-cached]
# --restore: the kit's time is the restore of that install (bench_small_files --restore; the
# install and a sync before it are untimed), which deletes every file, as all are new; cp's side
# times `cp -r` and then, after a sync, `rm -r` of its copy, both against the restore.
# --restore-cached: the restore without the sync before it (the kit's own work shows more);
# `rm -r` keeps its sync.
# Pin to two cores with: taskset -c 0,1 bench/small_files_copy.sh ...
set -euo pipefail
before=$1; after=$2; rounds=${3:-9}; kit_mode=--once; what=install
case ${4:-} in
--restore) kit_mode=--restore; what=restore ;;
--restore-cached) kit_mode=--restore-cached; what="restore without a sync before it" ;;
esac
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-small-files}
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/target" "$dir/target.data"' EXIT
mkdir -p "$dir"
"$after/bench_small_files" --make "$dir/source"
cat $(find "$dir/source" -type f) >/dev/null  # every side reads from memory
now() { date +%s.%N; }
run() {  # <side>: prints "<side> <seconds>"
    rm -rf "$dir/target" "$dir/target.data"
    sync
    case $1 in
    before | after)
        local bin=$before; [ "$1" = after ] && bin=$after
        "$bin/bench_small_files" "$kit_mode" "$dir/source" "$dir/target" | awk -v s="$1" '{ print s, $2 }' ;;
    cp)
        local t0 t1; t0=$(now); cp -r "$dir/source" "$dir/target"; t1=$(now)
        [ "$(find "$dir/target" -type f | wc -l)" = 3000 ] || { echo "cp -r copied $(find "$dir/target" -type f | wc -l) files" >&2; exit 1; }
        awk -v a="$t0" -v b="$t1" 'BEGIN { printf "cp %.4f\n", b - a }'
        if [ "$kit_mode" != --once ]; then
            sync
            t0=$(now); rm -r "$dir/target"; t1=$(now)
            awk -v a="$t0" -v b="$t1" 'BEGIN { printf "rm %.4f\n", b - a }'
        fi ;;
    esac
}
sides=(before after cp)
for r in $(seq "$rounds"); do
    for k in 0 1 2; do run "${sides[$(( (r + k) % 3 ))]}" | awk -v r="$r" '{ print r, $0 }' >>"$times"; done
done
awk -v what="$what" '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2] = $3; if ($1 > n) n = $1; if ($2 == "rm") has_rm = 1 }
    END {
        for (i = 1; i <= n; ++i) { b[i] = t[i, "before"]; a[i] = t[i, "after"]; c[i] = t[i, "cp"]
                                   bc[i] = b[i] / c[i]; ac[i] = a[i] / c[i]; ab[i] = a[i] / b[i]
                                   m[i] = t[i, "rm"]; if (has_rm) { bm[i] = b[i] / m[i]; am[i] = a[i] / m[i] } }
        printf "3,000 small files, %s: before %.3f s, after %.3f s, cp -r %.3f s (medians of %d rounds)\n",
               what, median(b, n), median(a, n), median(c, n), n
        printf "ratios (median of the rounds): before / cp %.2f, after / cp %.2f, after / before %.2f\n",
               median(bc, n), median(ac, n), median(ab, n)
        if (has_rm)
            printf "rm -r of cp'"'"'s copy %.3f s: before / rm %.2f, after / rm %.2f\n", median(m, n), median(bm, n), median(am, n)
    }' "$times"
