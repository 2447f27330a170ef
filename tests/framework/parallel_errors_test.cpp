#include "framework/parallel_errors.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "support/thrown_code.h"

namespace {

TEST(ParallelErrors, FirstCodeOfSeveralThrowingIterationsLeavesTheRegion) {
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        fq::parallel_errors errors;
        std::atomic<bool> thrown[9] = {};
#pragma omp parallel for num_threads(threads) schedule(static, 1)
        for (int i = 1; i <= 64; ++i)
            errors.Capture([&] {
                if (i % 8 == 0) {
                    thrown[i / 8] = true;
                    throw 40 + i / 8;  // 41..48
                }
            });
        const std::optional<int> rethrown = fqtest::ThrownCode([&] { errors.Rethrow(); });
        ASSERT_TRUE(rethrown.has_value()) << "no code rethrown";
        const int code = *rethrown;
        ASSERT_GE(code, 41);
        ASSERT_LE(code, 48);
        EXPECT_TRUE(thrown[code - 40]);  // a code that was thrown, unchanged
        if (threads == 1) {
            // In order, the first failure stops every later body.
            EXPECT_EQ(code, 41);
            for (int k = 2; k <= 8; ++k) EXPECT_FALSE(thrown[k]) << k;
        }
    }
}

TEST(ParallelErrors, OtherExceptionsBecome103) {
    EXPECT_THROWS_CODE(
        {
            fq::ParallelFor(1, 100, fq::kParallelGrainCells, [](long i) {
                if (i == 50) throw std::runtime_error("boom");
            });
        }, 103);
}

TEST(ParallelErrors, ALoopWithoutErrorsRunsEveryIterationAndThrowsNothing) {
    std::atomic<long> sum{0};
    EXPECT_NO_THROW(fq::ParallelFor(1, 1000, fq::kParallelGrainCells, [&](long i) { sum += i; }));
    EXPECT_EQ(sum.load(), 500500);
}

// Idle, a loop worth two grains or more takes the whole team: a smaller
// team would end the lives of the runtime's threads beyond it.
TEST(ParallelFor, WorkOfTwoGrainsOrMoreTakesTheWholeTeam) {
    fq::AdaptGrainToLoad(false);  // ctest's other processes keep the machine busy
    const long g = fq::kParallelGrainCells;
    const int team = omp_get_max_threads();
    struct {
        long cells;
        int threads;
    } cases[] = {{0, 1}, {1, 1}, {2 * g - 1, 1}, {2 * g, team}, {3 * g + 5, team}, {1000L * g, team}};
    for (const auto& c : cases) EXPECT_EQ(fq::ThreadsForCells(c.cells), c.threads) << c.cells << " cells";
}

// The team size a loop of n rows of the given width ran with.
int TeamOfLoop(long n, long width) {
    std::atomic<int> team{0};
    fq::ParallelFor(1, n, width, [&](long) { team.store(omp_get_num_threads()); });
    return team.load();
}

TEST(ParallelFor, LittleWorkStaysOnTheCallingThreadAndAnEmptyRangeRunsNothing) {
    fq::AdaptGrainToLoad(false);
    const int team = omp_get_max_threads();
    omp_set_num_threads(4);
    EXPECT_EQ(TeamOfLoop(100, 10), 1);
    EXPECT_EQ(TeamOfLoop(1, fq::kParallelGrainCells * 100), 1);  // one row cannot be shared
    EXPECT_EQ(TeamOfLoop(3, fq::kParallelGrainCells * 100), 4);  // three rows, the team kept whole
    EXPECT_EQ(TeamOfLoop(64, fq::kParallelGrainCells), 4);
    omp_set_num_threads(team);
    int runs = 0;
    fq::ParallelFor(5, 4, 1000000, [&](long) { ++runs; });
    EXPECT_EQ(runs, 0);
    // In turn, the first failure ends the loop.
    EXPECT_THROW(fq::ParallelFor(1, 10, 1, [&](long i) {
        ++runs;
        if (i == 3) throw 7;
    }),
                 int);
    EXPECT_EQ(runs, 3);
}

// Loops of few and of many rows in turn keep the same threads: the
// runtime lets the threads beyond a smaller team exit and makes new ones
// for the next larger team.
TEST(ParallelFor, LoopsOfChangingSizeKeepTheirThreads) {
    fq::AdaptGrainToLoad(false);
    const int team = omp_get_max_threads();
    omp_set_num_threads(4);
    const long g = fq::kParallelGrainCells;
    std::mutex lock;
    std::set<long> seen;
    const auto note = [&](long) {
        const long id = static_cast<long>(::syscall(SYS_gettid));
        const std::lock_guard<std::mutex> hold(lock);
        seen.insert(id);
    };
    for (int round = 0; round < 20; ++round) {
        fq::ParallelFor(1, 64, g, note);
        fq::ParallelFor(1, 2, 100 * g, note);
    }
    EXPECT_LE(seen.size(), 4u);
    omp_set_num_threads(team);
}

// On a busy machine the grown grain gives loops ever other numbers of
// workers; the team stays whole, so the threads stay the same ones. A team
// of the workers only had the runtime start thousands of threads a run.
TEST(ParallelFor, UnderAGrownGrainLoopsOfFewWorkersKeepTheWholeTeamAndItsThreads) {
    const int team = omp_get_max_threads();
    omp_set_num_threads(4);
    const long g = fq::kParallelGrainCells;
    const auto busy = [] {
        for (int i = 0; i < 16; ++i) fq::NoteTeamCost(0.010 + 2.5e-3, 0.010);  // a grain of 50 g
    };
    fq::AdaptGrainToLoad(true);
    std::mutex lock;
    std::set<long> seen, working;
    std::atomic<int> least_team{1 << 30};
    for (int round = 0; round < 20; ++round) {
        busy();
        fq::ParallelFor(1, 2, 50 * g, [&](long) {  // two grains: two workers
            int t = least_team.load();
            while (omp_get_num_threads() < t && !least_team.compare_exchange_weak(t, omp_get_num_threads())) {
            }
            const std::lock_guard<std::mutex> hold(lock);
            working.insert(omp_get_thread_num());
        });
        fq::ParallelFor(1, 64, 16 * g, [&](long) {
            const long id = static_cast<long>(::syscall(SYS_gettid));
            const std::lock_guard<std::mutex> hold(lock);
            seen.insert(id);
        });
    }
    fq::AdaptGrainToLoad(false);
    omp_set_num_threads(team);
    EXPECT_EQ(least_team.load(), 4);
    EXPECT_LE(working.size(), 2u);
    EXPECT_LE(seen.size(), 4u);
}

// Every index exactly once, for ranges that do and do not divide into the
// team's shares, from a team of its own and from inside a parallel region,
// where the loop gets one thread that has to do every share itself.
TEST(ParallelFor, InSharesRunsEveryIndexOnceAndThrowsTheFirstCode) {
    const long g = fq::kParallelGrainCells;
    const int team = omp_get_max_threads();
    omp_set_num_threads(4);
    struct {
        long first, last, cells;
    } cases[] = {{1, 100, g}, {3, 10, 10 * g}, {1, 1, 100 * g}, {0, 6, g}, {1, 5, 1}};
    for (const bool nested : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << (nested ? " nested" : ""));
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.last) + 1);
            const auto loop = [&] {
                fq::ParallelFor(c.first, c.last, c.cells, [&](long i) { ++runs[i]; });
            };
            if (nested) {
#pragma omp parallel num_threads(2)
                loop();
            } else {
                loop();
            }
            for (long i = 0; i <= c.last; ++i) EXPECT_EQ(runs[i].load(), i < c.first ? 0 : (nested ? 2 : 1)) << i;
        }
    const int code = fqtest::ThrownCode([&] {
        fq::ParallelFor(1, 64, g, [](long i) {
            if (i % 16 == 0) throw 60 + static_cast<int>(i / 16);
        });
    }).value_or(0);
    EXPECT_GE(code, 61);
    EXPECT_LE(code, 64);
    omp_set_num_threads(team);
}

// Loops that wait milliseconds for their teams, as the typical loop of a
// window of 16, grow the grain by their cost over 50 us, and every 16th
// loop it keeps on one thread runs on its team to measure again; loops that
// start in microseconds bring it back.
TEST(ParallelFor, ABusyMachineKeepsSmallLoopsOnOneThreadUntilTeamsStartFastAgain) {
    const int team = omp_get_max_threads();
    if (team < 2) GTEST_SKIP() << "one thread";
    const long g = fq::kParallelGrainCells;
    const long small = 2 * g * team, large = 1000 * g * team;
    // A window of loops that cost `typical`, and a few that cost `few`.
    const auto window = [](double typical, double few = 0.0) {
        for (int i = 0; i < 16; ++i) fq::NoteTeamCost(0.010 + (i < 7 ? few : typical), 0.010);
    };
    fq::AdaptGrainToLoad(true);
    // Idle, with some loops that found their threads asleep or, now and
    // then, a core taken by another process.
    for (const double idle : {5e-6, 150e-6}) {
        window(idle, 3e-3);
        EXPECT_EQ(fq::ThreadsForCells(small), team) << idle;
    }
    window(2.5e-3, 4e-6);  // busy, some loops lucky: a grain of 50 g
    int on_team = 0;
    for (int i = 0; i < 32; ++i) {
        const int t = fq::ThreadsForCells(small);
        EXPECT_TRUE(t == 1 || t == team) << t;
        on_team += t == team;
    }
    EXPECT_EQ(on_team, 2);
    EXPECT_EQ(fq::ThreadsForCells(large), team);
    EXPECT_EQ(fq::ThreadsForCells(200 * g), std::min(4, team));  // four grains of 50 g
    // Fifteen loops are no window yet: the grain stays.
    for (int i = 0; i < 15; ++i) fq::NoteTeamCost(0.010 + 4e-6, 0.010);
    EXPECT_EQ(fq::ThreadsForCells(200 * g), std::min(4, team));
    fq::NoteTeamCost(0.010 + 4e-6, 0.010);
    EXPECT_EQ(fq::ThreadsForCells(small), team);
    fq::AdaptGrainToLoad(false);
    window(2.5e-3);  // ignored
    EXPECT_EQ(fq::ThreadsForCells(small), team);
}

// A team the processors cannot give (OMP_NUM_THREADS far above them, at
// any nested level) would only fail to start its threads: a loop takes at
// most the processors, on an idle machine and in a busy one's trials.
TEST(ParallelFor, NoLoopTakesMoreThreadsThanTheProcessors) {
    const int before = omp_get_max_threads();
    const int processors = omp_get_num_procs();
    const long g = fq::kParallelGrainCells;
    omp_set_num_threads(4 * processors + 1);
    fq::AdaptGrainToLoad(false);
    EXPECT_EQ(fq::ThreadsForCells(100000 * g), processors);
    fq::AdaptGrainToLoad(true);
    for (int i = 0; i < 16; ++i) fq::NoteTeamCost(0.010 + 2.5e-3, 0.010);
    int most = 0;
    for (int i = 0; i < 32; ++i) most = std::max(most, fq::ThreadsForCells(2 * g));
    EXPECT_EQ(most, processors);
    fq::AdaptGrainToLoad(false);
    omp_set_num_threads(before);
}

TEST(ParallelErrors, ACodeOfZeroIsStillAnError) {
    fq::parallel_errors errors;
    errors.Capture([] { throw 0; });
    EXPECT_TRUE(errors.Failed());
    EXPECT_THROWS_CODE(errors.Rethrow(), 0);
}

}  // namespace
