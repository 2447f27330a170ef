#!/usr/bin/env bash
# How fast each core of this machine runs the soil column on one thread:
# bench/soil_daily_soil_bench pinned to one core after the other, `runs`
# rounds over all cores (default 2), the minimum per core in milliseconds.
#
#   bench/core_speeds.sh [build-dir] [runs]
#
# On a shared virtual machine the cores need not be alike, and may change
# from minute to minute. The last line sums each core's speed relative to
# the fastest: no parallel loop can run more than that many times faster
# than one thread on the fastest core, however well it divides its work.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-2}
bench="$build/bench/soil_daily_soil_bench"
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
command -v taskset > /dev/null || { echo "taskset (util-linux) is needed" >&2; exit 1; }
export OMP_WAIT_POLICY=passive GOMP_SPINCOUNT=10000

cores=$(nproc)
declare -a best
for ((r = 0; r < runs; ++r)); do
    for ((c = 0; c < cores; ++c)); do
        ms=$(taskset -c "$c" "$bench" --benchmark_filter='threads:1' 2>/dev/null |
            awk '/^SoilDay/ { print $2; exit }')
        [ -n "$ms" ] || { echo "core $c: the benchmark printed no time" >&2; exit 1; }
        if [ -z "${best[$c]:-}" ] || awk -v a="$ms" -v b="${best[$c]}" 'BEGIN { exit !(a < b) }'; then
            best[$c]=$ms
        fi
    done
done
fastest=$(printf '%s\n' "${best[@]}" | sort -g | head -1)
for ((c = 0; c < cores; ++c)); do
    awk -v c="$c" -v ms="${best[$c]}" -v f="$fastest" 'BEGIN { printf "core %d: %s ms per 16 days, speed %.2f\n", c, ms, f / ms }'
done
printf '%s\n' "${best[@]}" | awk -v f="$fastest" -v n="$cores" \
    '{ s += f / $1 } END { printf "sum of speeds: %.2f of %d cores\n", s, n }'
