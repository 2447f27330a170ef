#include "framework/parallel_errors.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace fq {

void parallel_errors::Keep(int code) noexcept {
    bool expected = false;
    if (claimed_.compare_exchange_strong(expected, true)) {
        code_ = code;
        failed_.store(true);  // publishes code_
    }
}

void parallel_errors::Rethrow() const {
    if (failed_.load()) throw code_;
}

bool RuntimeScheduleAsked() {
    static const bool asked = std::getenv("OMP_SCHEDULE") != nullptr;
    return asked;
}

namespace {

// What starting, waiting for and joining a team costs a loop, the typical
// (median) loop of a window: idle 5-150 us, most of it the threads that
// wake up after a stretch of work on one thread; on a machine with a busy
// process per core, 2-3 ms, since threads wait for a core. Beyond
// kBusyTeamSeconds the grain grows by the cost over kIdleTeamSeconds.
constexpr double kIdleTeamSeconds = 50e-6;
constexpr double kBusyTeamSeconds = 500e-6;
// Loops per window.
constexpr int kWindowLoops = 16;
// Loops the grown grain keeps on one thread before one runs on its team.
constexpr long kTrialEvery = 16;
constexpr double kMaxGrainFactor = 1e4;

struct team_cost {
    std::mutex lock;
    std::array<double, kWindowLoops> costs{};
    int loops = 0;
    std::atomic<long> grain{kParallelGrainCells};
    std::atomic<long> kept_serial{0};
    std::atomic<bool> adapt{true};
};

team_cost& TeamCost() {
    static team_cost t;
    return t;
}

}  // namespace

void NoteTeamCost(double wall_seconds, double mean_work_seconds) {
    team_cost& t = TeamCost();
    if (!t.adapt.load(std::memory_order_relaxed)) return;
    const std::lock_guard<std::mutex> hold(t.lock);
    t.costs[static_cast<std::size_t>(t.loops)] = std::max(0.0, wall_seconds - mean_work_seconds);
    if (++t.loops < kWindowLoops) return;
    t.loops = 0;
    auto middle = t.costs.begin() + kWindowLoops / 2;
    std::nth_element(t.costs.begin(), middle, t.costs.end());
    const double typical = *middle;
    const double factor =
        typical > kBusyTeamSeconds ? std::clamp(typical / kIdleTeamSeconds, 1.0, kMaxGrainFactor) : 1.0;
    t.grain.store(static_cast<long>(kParallelGrainCells * factor), std::memory_order_relaxed);
}

void AdaptGrainToLoad(bool on) {
    team_cost& t = TeamCost();
    const std::lock_guard<std::mutex> hold(t.lock);
    t.adapt.store(on, std::memory_order_relaxed);
    t.loops = 0;
    t.grain.store(kParallelGrainCells, std::memory_order_relaxed);
}

int WholeTeam() {
    // No team beyond the processors, at any level: a count the machine
    // cannot give (a nested level of OMP_NUM_THREADS among them) would
    // only fail to start its threads.
    static const int processors = std::max(omp_get_num_procs(), 1);
    return std::min(omp_get_max_threads(), processors);
}

int TeamForWorkers(int workers) {
    if (workers <= 1) return 1;
    // Inside another team the runtime starts new threads for every team
    // anyway: only the workers.
    if (omp_in_parallel()) return workers;
    return std::max(workers, WholeTeam());
}

int ThreadsForCells(long cells) {
    team_cost& t = TeamCost();
    const long idle_grains = cells / kParallelGrainCells;
    if (idle_grains <= 1) return 1;
    const int team = WholeTeam();
    const long grain = t.grain.load(std::memory_order_relaxed);
    // Teams start fast: the whole team. The runtime wakes every thread of
    // its pool for each team, and a thread beyond a smaller team than the
    // one before exits, to be created again for the next larger team: as
    // many thread starts per step as loops change size, each costing more
    // than the loop it served.
    if (grain == kParallelGrainCells) {
        // Inside another team, the runtime starts new threads for every
        // team: only as many as the work has grains.
        if (omp_in_parallel()) return idle_grains < team ? static_cast<int>(idle_grains) : team;
        return team;
    }
    long grains = cells / grain;
    if (grains <= 1) {
        if (t.kept_serial.fetch_add(1, std::memory_order_relaxed) % kTrialEvery != kTrialEvery - 1) return 1;
        return team;  // a trial on the idle grain's team
    }
    return grains < team ? static_cast<int>(grains) : team;
}

}  // namespace fq
