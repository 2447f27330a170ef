// The loop tally splits a run's wall time between the teams' loops and the
// main thread alone; nested loops are inside their team's time already.
#include "framework/loop_tally.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <chrono>
#include <thread>

#include "framework/parallel_errors.h"

namespace {

TEST(LoopTally, CountsTopLevelTeamsAndLoopsOnOneThreadAndTheirTime) {
    const int team = omp_get_max_threads();
    omp_set_num_threads(4);
    fq::AdaptGrainToLoad(false);
    const long g = fq::kParallelGrainCells;
    fq::StartLoopTally();
    fq::NoteLoopTallyStep();
    fq::NoteLoopTallyStep();
    // A team's loop of 20 ms, with a loop inside it that is part of it.
    fq::ParallelFor(1, 4, 100 * g, [&](long i) {
        if (i == 1) fq::ParallelFor(1, 4, 100 * g, [](long) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    fq::ParallelFor(1, 10, 1, [](long) {});  // on one thread
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the main thread alone
    const fq::loop_tally_figures f = fq::LoopTally();
    omp_set_num_threads(team);
    EXPECT_EQ(f.steps, 2);
    EXPECT_EQ(f.parallel_loops, 1);
    EXPECT_EQ(f.serial_loops, 1);
    EXPECT_GE(f.parallel_seconds, 0.019);
    EXPECT_GE(f.run_seconds - f.parallel_seconds, 0.029);
    fq::StartLoopTally();
    EXPECT_EQ(fq::LoopTally().parallel_loops, 0);
}

}  // namespace
