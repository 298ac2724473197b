#!/usr/bin/env bash
# Two builds of extract_zip and bsdtar on bench_extract's archives ("small": 200 MB in 3,000
# entries; "large": one stored member of 1 GiB; "deflated": that member deflated), taking
# turns in each round (the order rotates), each run after a `sync` outside its timing so none
# pays for writing back the one before it.
#   bench/extract_paired.sh <before-bin-dir> <after-bin-dir> [rounds=6] [small|large|deflated|all=all]
# Pin to two cores with: taskset -c 0,1 bench/extract_paired.sh ...
#
# Each round gives paired ratios (after / before, and each / bsdtar, of runs in that round),
# and each ratio is reported as its median with the 95 % interval of that median (from the
# order of the rounds' ratios, no assumption about their spread). `rounds` is the least: more
# follow, up to MAX_ROUNDS (24), until after / before is told apart, its interval either
# leaving out 1.0 (a gap larger than the noise) or lying within 1 +- TOLERANCE (0.03; no gap
# larger than that). Both builds the same binary must come out near 1.0, its interval
# holding 1.0.
set -euo pipefail
before=$1; after=$2; rounds=${3:-6}; which=${4:-all}
max_rounds=${MAX_ROUNDS:-24}; tolerance=${TOLERANCE:-0.03}
(( max_rounds < rounds )) && max_rounds=$rounds
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-extract}
case $which in all) kinds=(small large deflated) ;; small | large | deflated) kinds=("$which") ;;
*) echo "usage: $0 <before-bin-dir> <after-bin-dir> [rounds] [small|large|deflated|all]" >&2; exit 2 ;; esac
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/bsdtar-out"' EXIT
run() {  # <side> <kind> <archive>: prints "<side> <seconds>"
    sync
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
# Reads "<round> <side> <seconds>" lines; prints the figures, and on the last line "told" or
# "open" for after / before.
summary() {
    awk -v tol="$tolerance" '
        { t[$1, $2] = $3; if ($1 > n) n = $1 }
        function interval(name, what,    i, k, c, x, tmp, j, lo, hi, med, p, cdf, verdict, pair) {
            c = 0
            split(what, pair, "/")
            for (i = 1; i <= n; ++i) {
                if (((i, pair[1]) in t) && ((i, pair[2]) in t) && t[i, pair[2]] > 0) x[++c] = t[i, pair[1]] / t[i, pair[2]]
            }
            for (i = 2; i <= c; ++i) { tmp = x[i]; for (j = i - 1; j >= 1 && x[j] > tmp; --j) x[j + 1] = x[j]; x[j + 1] = tmp }
            med = (c % 2) ? x[(c + 1) / 2] : (x[c / 2] + x[c / 2 + 1]) / 2
            # The largest k with P(Binomial(c, 1/2) < k) <= 0.025: [x_k, x_(c+1-k)] holds the median
            # with 95 % or more; with fewer than 6 rounds no interval reaches that, and min..max is given.
            p = 0.5 ^ c; cdf = 0; k = 1
            for (i = 0; i < c; ++i) { if (cdf + p > 0.025) break; cdf += p; k = i + 1; p = p * (c - i) / (i + 1) }
            if (k < 1) k = 1
            lo = x[k]; hi = x[c + 1 - k]
            verdict = (lo > 1 || hi < 1) ? "a gap larger than the noise" : \
                      (lo >= 1 - tol && hi <= 1 + tol) ? sprintf("no gap larger than %.0f %%", tol * 100) : "not told apart yet"
            printf "  %-15s median %.3f, 95 %% interval %.3f .. %.3f (%d rounds): %s\n", name, med, lo, hi, c, verdict
            if (what == "after/before") told = (verdict != "not told apart yet")
        }
        END {
            interval("after / before", "after/before")
            interval("before / bsdtar", "before/bsdtar")
            interval("after / bsdtar", "after/bsdtar")
            print (told ? "told" : "open")
        }' "$times"
}
sides=(before after bsdtar)
for kind in "${kinds[@]}"; do
    "$after/bench_extract" --once "$kind" >/dev/null  # makes the archive when missing
    archive=$(ls "$dir"/bench-extract-"$kind"-*.zip | head -1)
    : >"$times"
    r=0
    while :; do
        r=$((r + 1))
        for k in 0 1 2; do run "${sides[$(( (r + k) % 3 ))]}" "$kind" "$archive" | awk -v r="$r" '{ print r, $0 }' >>"$times"; done
        (( r < rounds )) && continue
        state=$(summary | tail -1)
        [ "$state" = told ] || (( r >= max_rounds )) && break
    done
    echo "$kind archive ($(basename "$archive")):"
    for side in before after bsdtar; do
        awk -v s="$side" '$2 == s { print $3 }' "$times" | sort -g |
            awk -v s="$side" '{ v[++c] = $1 } END { printf "  %-7s median %.3f s, fastest %.3f, slowest %.3f\n", s, (c % 2) ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2, v[1], v[c] }'
    done
    summary | sed '$d'
    [ "$state" = told ] || echo "  after / before was not told apart in $max_rounds rounds: the builds differ by less than the noise here"
done
