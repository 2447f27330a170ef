// The whole time step of a generated basin with every submodel of the
// example basin (interpolation of five variables, radiation correction,
// Penman-Monteith, irrigation, snow, interception, silting-up, soil of 10
// layers, groundwater, surface routing, discharge routing with abstraction,
// extern inflow and reservoir, one tracer), as the driver runs it: on 1
// thread and on all threads (OMP_NUM_THREADS if set, else every core).
// items_per_second is cell-steps per second, speedup that of all threads
// over the 1-thread run before it, peak_rss_per_cell the process's peak
// resident memory in bytes per cell of the domain. WholeStepShares times
// the parts of the step one by one (in the driver's order) and reports
// each part's share of the step.
//
// FQ_BENCH_SIZE=1000 makes the grid 1000 x 1000 (default 100, the
// example's own size, for a quick run), FQ_BENCH_STEPS the steps timed
// (default 6) after one untimed step from the start, 3 April 06:00, the
// first hour of a day of rain with snow in the upper valley.
#include "bench/whole_step_run.h"

namespace {

const int kSize = FromEnvironment("FQ_BENCH_SIZE", 100);
const int kSteps = FromEnvironment("FQ_BENCH_STEPS", 6);

const fqbench::whole_step_basin& TheBasin() {
    static const basin_folder folder("fq_whole_step_bench_");
    static const fqbench::whole_step_basin basin{folder.dir, kSize, ExampleControl(), {}};
    return basin;
}

BENCHMARK(WholeStep)->Arg(1)->Arg(0)->Iterations(kSteps)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WholeStepShares)->Arg(1)->Arg(0)->Iterations(kSteps)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
