#!/bin/bash
# Times a daily run of the generated basin of make_landuse_basin.py (288 x
# 432 cells of 500 m, 730 daily steps, two variables, radiation correction)
# on 1 thread and on the listed thread counts, and checks that every run
# writes the same files byte for byte as the one on 1 thread.
# Usage: bench/landuse_basin_run.sh <darudizi> [thread counts, default 8, e.g. 2,8] [days, default 730] [rows cols]
set -euo pipefail
bin=$(readlink -f "$1")
counts="1 $(echo "${2:-8}" | tr ',' ' ')"
days=${3:-730}
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_landuse_basin.py" "$work/input" "$days" ${4:-} ${5:-}
for t in $counts; do
  rm -rf "$work/run$t"
  cp -r "$work/input" "$work/run$t"
  start=$(date +%s.%N)
  (cd "$work/run$t" && OMP_NUM_THREADS=$t "$bin" basin.cntrl > stdout.txt)
  end=$(date +%s.%N)
  echo "threads $t: $(echo "$end - $start" | bc) s"
  for f in $(cd "$work/run1" && ls | grep -v '^stdout.txt$'); do
    cmp -s "$work/run1/$f" "$work/run$t/$f" || { echo "differs on $t threads: $f"; exit 1; }
  done
done
echo "outputs identical"
