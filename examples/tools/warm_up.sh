#!/bin/sh
# Warms a basin's storages up before the period one evaluates: runs the
# control file once as it stands (its readgrid lines at 0: from start
# values), then again and again from its own end state, until the basin's
# mean soil water at the end of a pass (the soil columns with the
# groundwater of their saturated zone) changes by less than the tolerance
# from one pass to the next.
#
#   warm_up.sh <control file> [tolerance in mm, default 1] [passes at most, default 10]
#
# Run it in the basin's folder; the program is "$FQ" (see the README's
# "Many runs"), else darudizi on the PATH. The control file must write
# the restart set at its end (write code 3 for the grids a restart reads,
# the restart file on the soil model's line). The passes after the first
# run a copy, <name>.warmup.cntrl, whose lines that begin with "0 readgrid"
# begin with "1 readgrid". Exit 0 once settled, 1 when the passes ran out,
# the program's status when a run failed.
set -u
control=${1:?usage: warm_up.sh <control file> [tolerance in mm] [passes]}
tolerance=${2:-1}
passes=${3:-10}
program=${FQ:-darudizi}
repeat="${control%.*}.warmup.cntrl"

# The basin's mean soil water at the end of the last run, in mm.
soil_at_end() {
    sed -n 's/^mean soil water content for all cells at model-end: \([0-9.eE+-]*\).*/\1/p' modell.log |
        tail -n 1 | awk '{ printf "%.3f", $1 * 1000 }'
}

sed 's/^0 readgrid/1 readgrid/' "$control" > "$repeat" || exit 1
previous=""
pass=1
while [ "$pass" -le "$passes" ]; do
    if [ "$pass" -eq 1 ]; then run=$control; else run=$repeat; fi
    "$program" "$run" > "warmup_pass_$pass.out" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "pass $pass: $program $run ended with $status (see warmup_pass_$pass.out)"
        exit "$status"
    fi
    now=$(soil_at_end)
    if [ -z "$now" ]; then
        echo "pass $pass: modell.log holds no soil water at the end (is the soil model on?)"
        exit 1
    fi
    if [ -n "$previous" ]; then
        change=$(awk -v a="$now" -v b="$previous" 'BEGIN { d = a - b; if (d < 0) d = -d; printf "%.3f", d }')
        echo "pass $pass: soil water at the end $now mm, $change mm from the pass before"
        if awk -v c="$change" -v t="$tolerance" 'BEGIN { exit !(c < t) }'; then
            echo "settled after $pass passes: start the evaluation run with readgrid 1"
            exit 0
        fi
    else
        echo "pass $pass: soil water at the end $now mm"
    fi
    previous=$now
    pass=$((pass + 1))
done
echo "not settled after $passes passes: run more passes, or a longer warm-up period"
exit 1
