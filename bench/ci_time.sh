#!/usr/bin/env bash
# Times CI (.ci/run) on a clean clone of a branch, without a compiler cache, each line of
# its output stamped with the seconds since the start. Pin it to the cores to measure on:
#   taskset -c 2,3 bench/ci_time.sh <branch> [log]
set -euo pipefail
branch=$1
log=${2:-/tmp/ci-time-$branch.log}
repo=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
dir=$(mktemp -d /tmp/ci-time-XXXXXX)
git clone -q --branch "$branch" "$repo" "$dir/src"
cd "$dir/src"
unset CCACHE_DIR CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
start=$(date +%s)
set +e
bash .ci/run 2>&1 | while IFS= read -r line; do echo "$(( $(date +%s) - start )) $line"; done >"$log"
status=${PIPESTATUS[0]}
set -e
echo "$(( $(date +%s) - start )) exit $status" >>"$log"
echo "CI of $branch: exit $status after $(( $(date +%s) - start )) s (log $log, clone $dir)"
