#!/bin/bash
# Times a daily run of the generated basin of make_landuse_basin.py (288 x
# 432 cells of 500 m, 730 daily steps, two variables, radiation correction)
# on 1 thread and on N threads, and checks that both runs write the same
# files byte for byte.
# Usage: bench/landuse_basin_run.sh <darudizi> [threads, default 8] [days, default 730]
set -euo pipefail
bin=$(readlink -f "$1")
threads=${2:-8}
days=${3:-730}
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_landuse_basin.py" "$work/input" "$days"
for t in 1 "$threads"; do
  rm -rf "$work/run$t"
  cp -r "$work/input" "$work/run$t"
  start=$(date +%s.%N)
  (cd "$work/run$t" && OMP_NUM_THREADS=$t "$bin" basin.cntrl > stdout.txt)
  end=$(date +%s.%N)
  echo "threads $t: $(echo "$end - $start" | bc) s"
done
for f in $(cd "$work/run1" && ls | grep -v '^stdout.txt$'); do
  cmp -s "$work/run1/$f" "$work/run$threads/$f" || { echo "differs: $f"; exit 1; }
done
echo "outputs identical"
