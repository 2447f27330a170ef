// The whole time step at daily steps on a generated basin of a real
// basin's size class: the example's valley over FQ_BENCH_SIZE x
// FQ_BENCH_SIZE cells of 500 m (default 265: about 50,000 cells in the
// domain), with every submodel of the example, a night temperature, and
// Richards soil water in nine layers of three textures from clay to sandy
// loam; daily weather with wet and dry spells from 1 March 2000 (see
// whole_step_basin.h). On 1 thread and on all threads (OMP_NUM_THREADS if
// set, else every core) (WholeStep), and each submodel's share of the step
// (WholeStepShares). items_per_second is cell-steps per second, speedup
// that of all threads over the 1-thread run before it, peak_rss_per_cell
// the process's peak resident memory in bytes per domain cell.
//
// FQ_BENCH_STEPS days are timed (default 4) after one untimed day from
// FQ_BENCH_START (default 1, 1 March; at most 115).
#include "bench/whole_step_run.h"

namespace {

const int kSize = FromEnvironment("FQ_BENCH_SIZE", 265);
const int kSteps = FromEnvironment("FQ_BENCH_STEPS", 4);
const int kStart = std::min(FromEnvironment("FQ_BENCH_START", 1), 115);

const fqbench::whole_step_basin& TheBasin() {
    static const basin_folder folder("fq_whole_step_daily_bench_");
    static const fqbench::whole_step_basin basin{folder.dir, kSize, ExampleControl(), {kStart, 0},
                                                 fqbench::whole_step_basin::daily_steps{}};
    return basin;
}

BENCHMARK(WholeStep)->Arg(1)->Arg(0)->Iterations(kSteps)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WholeStepShares)->Arg(1)->Arg(0)->Iterations(kSteps)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
