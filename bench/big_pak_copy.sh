#!/usr/bin/env bash
# An install of one 2 GiB pak through the install kit beside `cp` of the same file, in turns in
# each round (the order alternates), each into a target removed beforehand and after a `sync`,
# both outside its timing, the source read from the page cache. The kit's time is the
# transaction's own (restore point, journal, the copy with its digest, manifest; bench_small_files
# --once-file), cp's the whole process. Prints each side's median and the median of the rounds'
# ratios (above 1.0: slower than cp). Needs a build with -DHUB_BUILD_BENCH=ON.
# --reinstall: the kit's time is a reinstall of the pak over the hub's own copy, unchanged
# (bench_held_copies --reinstall ... unchanged; the first install untimed), which sets that copy
# aside for its roll-back.
#   bench/big_pak_copy.sh <bin-dir> [rounds=5] [MiB=2048] [--reinstall]
set -euo pipefail
bin=$1; rounds=${2:-5}; mib=${3:-2048}; what=install
[ "${4:-}" = --reinstall ] && what=reinstall
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-big-pak}
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/target" "$dir/target.data" "$dir/cp-target"' EXIT
mkdir -p "$dir"
src="$dir/pakchunk99-VR.pak"
[ "$(stat -c %s "$src" 2>/dev/null || echo 0)" = $((mib * 1048576)) ] ||
    head -c $((mib * 1048576)) /dev/urandom >"$src"
cat "$src" >/dev/null  # both sides read from memory
now() { date +%s.%N; }
run() {  # <side>: prints "<side> <seconds>"
    rm -rf "$dir/target" "$dir/target.data" "$dir/cp-target"
    sync
    case $1 in
    kit)
        if [ "$what" = reinstall ]; then
            "$bin/bench_held_copies" --reinstall "$src" "$dir/target" unchanged | awk '{ print "kit", $2 }'
        else
            "$bin/bench_small_files" --once-file "$src" "$dir/target" | awk '{ print "kit", $2 }'
        fi ;;
    cp)
        mkdir -p "$dir/cp-target"
        local t0 t1; t0=$(now); cp "$src" "$dir/cp-target/"; t1=$(now)
        awk -v a="$t0" -v b="$t1" 'BEGIN { printf "cp %.4f\n", b - a }' ;;
    esac
}
for r in $(seq "$rounds"); do
    if (( r % 2 )); then order=(kit cp); else order=(cp kit); fi
    for side in "${order[@]}"; do run "$side" | awk -v r="$r" '{ print r, $0 }' >>"$times"; done
done
awk -v mib="$mib" -v what="$what" '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2] = $3; if ($1 > n) n = $1 }
    END {
        for (i = 1; i <= n; ++i) { k[i] = t[i, "kit"]; c[i] = t[i, "cp"]; kc[i] = k[i] / c[i] }
        printf "one %d MiB pak, %s: kit %.3f s, cp %.3f s (medians of %d rounds); kit / cp %.2f (median of the rounds)\n",
               mib, what, median(k, n), median(c, n), n, median(kc, n)
    }' "$times"
