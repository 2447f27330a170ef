#!/usr/bin/env bash
# Wall times of the example basin and of the 1000 x 1000 interpolation step
# on one thread and on all threads, on an idle machine and under a load of
# one busy process per core that this script starts and stops itself.
#
#   bench/thread_scaling.sh [build-dir] [runs]
#
# Each configuration runs `runs` times (default 5), the configurations
# alternating, so that a change in the machine's load hits all of them
# alike; it prints the minimum and the median in seconds. The interpolation
# step is bench/idw_meteo_bench (one step per iteration, milliseconds).
# Extra settings for every run can be given in the environment, e.g.
# OMP_WAIT_POLICY=active bench/thread_scaling.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
cores=$(nproc)
work=$(mktemp -d)
load_pids=()

stop_load() {
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    load_pids=()
}
cleanup() {
    stop_load
    rm -rf "$work"
}
trap cleanup EXIT

start_load() {
    for ((i = 0; i < cores; ++i)); do
        (while :; do :; done) &
        load_pids+=($!)
    done
    sleep 0.5
}

# Seconds of one demo run with the given thread count (0: the default).
demo_once() {
    local threads=$1 dir=$work/demo
    rm -rf "$dir"
    cp -r "$here/examples/demo" "$dir"
    local t0 t1
    t0=$(date +%s.%N)
    if [ "$threads" = 0 ]; then
        (cd "$dir" && "$build/app/darudizi" demo.cntrl >/dev/null)
    else
        (cd "$dir" && OMP_NUM_THREADS=$threads "$build/app/darudizi" demo.cntrl >/dev/null)
    fi
    t1=$(date +%s.%N)
    echo "$t0 $t1" | awk '{printf "%.3f\n", $2 - $1}'
}

# The benchmark does not restart itself with darudizi's default wait
# policy: it gets the same settings here unless the user gave some.
step_env=()
if [ -z "${OMP_WAIT_POLICY+x}" ] && [ -z "${GOMP_SPINCOUNT+x}" ]; then
    step_env=(OMP_WAIT_POLICY=passive GOMP_SPINCOUNT=10000)
fi

# Milliseconds of one interpolation step (median of the bench's own runs).
step_once() {
    local threads=$1
    env "${step_env[@]}" "$build/bench/idw_meteo_bench" --benchmark_filter="BM_IdwStep/$threads/" --benchmark_min_time=0.3 \
        --benchmark_format=csv 2>/dev/null | awk -F, '/BM_IdwStep/ {printf "%.2f\n", $3}'
}

stats() {  # min and median of the numbers on stdin
    sort -g | awk '{v[NR] = $1} END {printf "min %s  median %s", v[1], v[int((NR + 1) / 2)]}'
}

measure() {  # label
    local label=$1
    : >"$work/d1"; : >"$work/dall"; : >"$work/s1"; : >"$work/sall"
    for ((k = 0; k < runs; ++k)); do
        demo_once 1 >>"$work/d1"
        demo_once 0 >>"$work/dall"
        if [ -x "$build/bench/idw_meteo_bench" ]; then
            step_once 1 >>"$work/s1"
            step_once 0 >>"$work/sall"
        fi
    done
    echo "$label, example basin, 1 thread [s]:        $(stats <"$work/d1")"
    echo "$label, example basin, default threads [s]: $(stats <"$work/dall")"
    if [ -s "$work/s1" ]; then
        echo "$label, 1000 x 1000 step, 1 thread [ms]:     $(stats <"$work/s1")"
        echo "$label, 1000 x 1000 step, all threads [ms]:  $(stats <"$work/sall")"
    fi
}

echo "cores: $cores, OMP_WAIT_POLICY=${OMP_WAIT_POLICY-unset}, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
measure idle
start_load
measure "loaded ($cores busy processes)"
stop_load
