#!/usr/bin/env bash
# sha256_file of two builds beside `openssl dgst -sha256` on one 1 GiB file read from the page
# cache, the three taking turns in each round (the order rotates), each run a process timed
# whole; prints each side's median and the medians of the rounds' ratios (below 1.0: faster
# than openssl). The digests must agree. Needs builds with -DHUB_BUILD_BENCH=ON.
#   bench/sha256_paired.sh <before-bin-dir> <after-bin-dir> [rounds=9]
# Pin to two cores with: taskset -c 0,1 bench/sha256_paired.sh ...
set -euo pipefail
before=$1; after=$2; rounds=${3:-9}
command -v openssl >/dev/null || { echo "openssl is needed for the comparison" >&2; exit 1; }
file=$(mktemp "${TMPDIR:-/tmp}/orvandel-sha256-XXXXXX")
times=$(mktemp)
trap 'rm -f "$file" "$times"' EXIT
head -c 1073741824 /dev/urandom >"$file"
cat "$file" >/dev/null  # all sides read from memory
now() { date +%s.%N; }
digest() {  # <side>: prints the digest
    case $1 in
    before) "$before/bench_sha256" --hash-file "$file" ;;
    after) "$after/bench_sha256" --hash-file "$file" ;;
    openssl) openssl dgst -sha256 -r "$file" | cut -d' ' -f1 ;;
    esac
}
expected=$(digest openssl)
sides=(before after openssl)
for r in $(seq "$rounds"); do
    for k in 0 1 2; do
        side=${sides[$(( (r + k) % 3 ))]}
        t0=$(now); got=$(digest "$side"); t1=$(now)
        [ "$got" = "$expected" ] || { echo "$side: digest $got, openssl says $expected" >&2; exit 1; }
        echo "$r $side $t0 $t1" >>"$times"
    done
done
awk '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2] = $4 - $3; if ($1 > n) n = $1 }
    END {
        for (i = 1; i <= n; ++i) { b[i] = t[i, "before"]; a[i] = t[i, "after"]; o[i] = t[i, "openssl"]
                                   bo[i] = b[i] / o[i]; ao[i] = a[i] / o[i]; ab[i] = a[i] / b[i] }
        printf "SHA-256 of 1 GiB: before %.3f s, after %.3f s, openssl %.3f s (medians of %d rounds)\n",
               median(b, n), median(a, n), median(o, n), n
        printf "ratios (median of the rounds): before / openssl %.2f, after / openssl %.2f, after / before %.2f\n",
               median(bo, n), median(ao, n), median(ab, n)
    }' "$times"
