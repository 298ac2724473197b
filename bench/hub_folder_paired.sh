#!/usr/bin/env bash
# The swap and the removal of a hub-owned folder, two pairs in turns in each round (the order
# alternates): installing the hub's Fluffy folder again over the player's mod library (<MiB> in
# <files> files, carried into the new copy) against `cp -a` of that folder, and the removal of the
# folder with 2,000 small files of the player's (kept) against the same removal with none. Each
# time is the operation's own (bench_hub_folder; `cp -a` timed alone), after a `sync`, its setup
# untimed. Prints each side's median and the median of the rounds' ratios. Needs a build with
# -DHUB_BUILD_BENCH=ON.
#   bench/hub_folder_paired.sh <bin-dir> [rounds=5] [MiB=1024] [files=64]
set -euo pipefail
bin=$1; rounds=${2:-5}; mib=${3:-1024}; files=${4:-64}
dir=${HUB_BENCH_DIR:-${TMPDIR:-/tmp}/orvandel-bench-hub-folder}
times=$(mktemp)
trap 'rm -f "$times"; rm -rf "$dir/copy" "$dir/removal"' EXIT
mkdir -p "$dir"
swap() { "$bin/bench_hub_folder" --swap "$dir/swap" "$mib" "$files" | awk '{ print $2 }'; }
cp_a() {
    rm -rf "$dir/copy"; sync
    local t0 t1; t0=$(date +%s.%N); cp -a "$dir/swap/game/Fluffy" "$dir/copy"; t1=$(date +%s.%N)
    rm -rf "$dir/copy"
    echo "$t1 - $t0" | bc
}
removal() { "$bin/bench_hub_folder" --removal "$dir/removal" "$1" | awk '{ print $2 }'; }
swap >/dev/null  # the library, made once
for r in $(seq "$rounds"); do
    if (( r % 2 )); then
        echo "$r swap hub $(swap)" >>"$times"; echo "$r swap cp $(cp_a)" >>"$times"
        echo "$r removal 2000 $(removal 2000)" >>"$times"; echo "$r removal 0 $(removal 0)" >>"$times"
    else
        echo "$r swap cp $(cp_a)" >>"$times"; echo "$r swap hub $(swap)" >>"$times"
        echo "$r removal 0 $(removal 0)" >>"$times"; echo "$r removal 2000 $(removal 2000)" >>"$times"
    fi
done
awk -v mib="$mib" -v files="$files" '
    function median(a, c,    i, j, t) {
        for (i = 2; i <= c; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return (c % 2) ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
    }
    { t[$1, $2, $3] = $4; if ($1 > n) n = $1 }
    END {
        for (i = 1; i <= n; ++i) {
            h[i] = t[i, "swap", "hub"]; c[i] = t[i, "swap", "cp"]; sr[i] = h[i] / c[i]
            k[i] = t[i, "removal", "2000"]; z[i] = t[i, "removal", "0"]; rr[i] = k[i] / z[i]
        }
        printf "install again over %d MiB of the player'"'"'s files (%d files): %.3f s, cp -a %.3f s (medians of %d rounds); hub / cp -a %.2f (median of the rounds)\n",
               mib, files, median(h, n), median(c, n), n, median(sr, n)
        printf "removal with 2,000 of the player'"'"'s files %.3f s, with none %.3f s (medians); 2,000 / none %.2f (median of the rounds)\n",
               median(k, n), median(z, n), median(rr, n)
    }' "$times"
