#include "framework/loop_tally.h"

#include <omp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace fq {

namespace {

struct tally {
    std::atomic<double> start{0.0};
    std::atomic<long long> parallel_ns{0};
    std::atomic<long> parallel_loops{0};
    std::atomic<long> serial_loops{0};
    std::atomic<long> steps{0};
};

tally& Tally() {
    static tally t;
    return t;
}

void PrintAtExit() {
    const loop_tally_figures f = LoopTally();
    const double serial = f.run_seconds - f.parallel_seconds;
    const double per_step = f.steps > 0 ? serial / static_cast<double>(f.steps) : 0.0;
    std::fprintf(stderr,
                 "loop tally: %ld steps in %.3f s, %.3f s in %ld parallel loops, %ld loops on one thread, "
                 "serial remainder %.3f s (%.3f ms per step)\n",
                 f.steps, f.run_seconds, f.parallel_seconds, f.parallel_loops, f.serial_loops, serial,
                 per_step * 1e3);
}

}  // namespace

void StartLoopTally() {
    tally& t = Tally();
    t.start.store(omp_get_wtime());
    t.parallel_ns.store(0);
    t.parallel_loops.store(0);
    t.serial_loops.store(0);
    t.steps.store(0);
    static const bool printed = [] {
        if (std::getenv("FQ_LOOP_TALLY") != nullptr) std::atexit(PrintAtExit);
        return true;
    }();
    (void)printed;
}

void NoteLoopTallyStep() { Tally().steps.fetch_add(1, std::memory_order_relaxed); }

void NoteParallelLoop(double wall_seconds) {
    tally& t = Tally();
    t.parallel_ns.fetch_add(static_cast<long long>(wall_seconds * 1e9), std::memory_order_relaxed);
    t.parallel_loops.fetch_add(1, std::memory_order_relaxed);
}

void NoteSerialLoop() { Tally().serial_loops.fetch_add(1, std::memory_order_relaxed); }

loop_tally_figures LoopTally() {
    const tally& t = Tally();
    loop_tally_figures f;
    const double start = t.start.load();
    f.run_seconds = start > 0.0 ? omp_get_wtime() - start : 0.0;
    f.parallel_seconds = static_cast<double>(t.parallel_ns.load()) * 1e-9;
    f.parallel_loops = t.parallel_loops.load();
    f.serial_loops = t.serial_loops.load();
    f.steps = t.steps.load();
    return f;
}

}  // namespace fq
