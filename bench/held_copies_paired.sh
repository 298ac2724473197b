#!/usr/bin/env bash
# What holding costs, two pairs in turns in each round (the order alternates): the reinstall of a
# pak over the game's copy changed in one byte (the hub holds it) against the same reinstall with
# nothing changed, and the game's start-up pass with three held copies of the pak's size against
# the pass with none. Each time is the operation's own (bench_held_copies), after a `sync`, its
# setup untimed. Prints each side's median and the median of the rounds' ratios. Needs a build with
# -DHUB_BUILD_BENCH=ON.
#   bench/held_copies_paired.sh <bin-dir> [rounds=5] [MiB=2048]
set -euo pipefail
bin=$1; rounds=${2:-5}; mib=${3:-2048}
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-held}
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/game" "$dir/game.data"' EXIT
mkdir -p "$dir"
src="$dir/pakchunk99-VR.pak"
[ "$(stat -c %s "$src" 2>/dev/null || echo 0)" = $((mib * 1048576)) ] ||
    head -c $((mib * 1048576)) /dev/urandom >"$src"
cat "$src" >/dev/null
side() {  # <pair> <side> <args...>: prints "<pair> <side> <seconds>"
    local pair=$1 name=$2; shift 2
    "$bin/bench_held_copies" "$@" | awk -v p="$pair" -v s="$name" '{ print p, s, $2 }'
}
for r in $(seq "$rounds"); do
    if (( r % 2 )); then a=(changed unchanged); b=(3 0); else a=(unchanged changed); b=(0 3); fi
    for s in "${a[@]}"; do side reinstall "$s" --reinstall "$src" "$dir/game" "$s" | awk -v r="$r" '{ print r, $0 }' >>"$times"; done
    for s in "${b[@]}"; do side start "$s" --start "$src" "$dir/game" "$s" | awk -v r="$r" '{ print r, $0 }' >>"$times"; done
done
awk -v mib="$mib" '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2, $3] = $4; if ($1 > n) n = $1 }
    END {
        for (i = 1; i <= n; ++i) {
            ch[i] = t[i, "reinstall", "changed"]; un[i] = t[i, "reinstall", "unchanged"]; rr[i] = ch[i] / un[i]
            h3[i] = t[i, "start", "3"]; h0[i] = t[i, "start", "0"]; sd[i] = h3[i] - h0[i]
        }
        printf "reinstall over one %d MiB pak: changed %.3f s, unchanged %.3f s (medians of %d rounds); changed / unchanged %.2f (median of the rounds)\n",
               mib, median(ch, n), median(un, n), n, median(rr, n)
        printf "start-up pass: three held copies %.4f s, none %.4f s (medians); the difference %.4f s (median of the rounds)\n",
               median(h3, n), median(h0, n), median(sd, n)
    }' "$times"
