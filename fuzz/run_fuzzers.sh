#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs each for a
# bounded time (or number of executions, whichever ends first) on a copy of
# its seed corpus in tests/fuzz_corpus/<target>/.
#
#   fuzz/run_fuzzers.sh [-t seconds] [-r runs] [-j parallel] [-b build-folder] [target...]
#
# Prints per target the executions, the time and the findings (crash, leak,
# timeout and out-of-memory inputs, kept under <build>/artifacts/<target>/).
# Exits non-zero when a target found something. New inputs the fuzzer finds
# go to <build>/corpus/<target>/, never into the seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=-1
parallel=4
build=build-fuzz
while getopts "t:r:j:b:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-t seconds] [-r runs] [-j parallel] [-b build-folder] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is missing (Debian: apt-get install -y clang libomp-dev)" >&2
  exit 2
fi

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFQ_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name#fuzz_}")
  done
fi
cmake --build "$build" -j"$parallel" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1 ||
  { cat "$build/build.log"; exit 2; }

here=$(pwd)
run_one() {
  # Absolute paths: the targets work in a scratch folder of their own.
  local t=$1 corpus="$here/$build/corpus/$1" artifacts="$here/$build/artifacts/$1/" log="$build/logs/$1.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  # A leak, a sanitizer report, a hang of 10 s or 2 GiB of memory counts.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$here/tests/fuzz_corpus/$t" >"$log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-20s %14s %8s %9s\n' target executions seconds findings
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ]; then secs=$((execs / secs)); else secs=?; fi
  findings=$(find "$build/artifacts/$t" -type f | wc -l)
  printf '%-20s %14s %8s %9s\n' "$t" "${execs:-?}" "$secs" "$findings"
  if [ "$findings" -gt 0 ]; then
    status=1
    find "$build/artifacts/$t" -type f | sed 's/^/    /'
    grep -m1 -E "ERROR: |runtime error|SUMMARY" "$log" | sed 's/^/    /' || true
  fi
done
exit $status
