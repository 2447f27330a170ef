#pragma once
// No exception may leave an OpenMP region: the body of every parallel loop
// runs through Capture, which keeps the first error code, and Rethrow
// throws it once the region has ended.
#include <atomic>
#include <memory>
#include <optional>

#include <omp.h>

#include "framework/capture_status.h"
#include "framework/loop_tally.h"

namespace fq {

class parallel_errors {
public:
    // Runs body unless an earlier iteration failed; an int thrown inside is
    // kept, any other exception is kept as 103. Only the first is kept.
    template <class Body>
    void Capture(Body&& body) noexcept {
        if (failed_.load(std::memory_order_relaxed)) return;
        if (const std::optional<int> code = FailureCode(body)) Keep(*code);
    }
    bool Failed() const { return failed_.load(); }
    // Throws the kept code; does nothing when every body succeeded.
    void Rethrow() const;

private:
    void Keep(int code) noexcept;

    std::atomic<bool> failed_{false};
    std::atomic<bool> claimed_{false};
    int code_ = 0;
};

// Cells of work per thread below which starting another thread costs more
// than it saves: waking a team of 8 and joining it again costs about 4-5 us
// with short spinning, the cheapest per-cell loops (statistics, copies)
// about 1 ns per cell.
inline constexpr long kParallelGrainCells = 16384;

// Threads worth using for a loop over the given cells: 1 below two grains
// of kParallelGrainCells, else the runtime's whole team (at most the
// processors) while a team starts and joins in microseconds. On a busy
// machine, where the loops measure that a typical one waits milliseconds
// for its threads to get a core, the grain grows by as much, and a loop
// takes one thread per grown grain, so that it takes another thread only
// for work that pays for the wait. Now and then a loop that the grown grain
// keeps on one thread runs on its team, so that the grain finds its way
// back once the machine is idle.
int ThreadsForCells(long cells);

// The team to start for a loop that workers threads work on: the whole
// team, whose threads beyond the workers only join it. The runtime ends
// the threads of its pool beyond a smaller team than the one before and
// starts them again for the next larger one; under load, where the grown
// grain sets loops to ever other sizes, that was thousands of thread
// starts per run. Inside another team, the workers.
int TeamForWorkers(int workers);

// What a parallel loop measured: its wall time and its threads' mean time
// at work; the rest is what starting, waiting for and joining them cost.
void NoteTeamCost(double wall_seconds, double mean_work_seconds);

// Off, the grain stays kParallelGrainCells whatever the loops measure (for
// tests that count threads); on by default.
void AdaptGrainToLoad(bool on);

// True when OMP_SCHEDULE is set: the loops then take the schedule asked for.
bool RuntimeScheduleAsked();

// The next index of one thread's share, alone on its cache line.
struct alignas(64) share_cursor {
    std::atomic<long> next{0};
    long end = 0;
};

// body(i) for i = first..last, each index worth cells_per_index cells (a
// row loop passes the row's columns): a parallel loop when the work pays
// for more than one thread (never more threads than indices), else in turn
// on the calling thread. The first error code is thrown after the loop.
//
// Each thread starts on a share of its own, the same contiguous share in
// every loop of the same range and team, and only a thread that has
// finished its share takes the next indices of the shares left. The loops
// of a step, and of the steps after it, then find a row's data in the
// cache of the core that wrote it last; handed from core to core, as the
// runtime's schedule does, every write to it waits. With OMP_SCHEDULE set
// the loop takes the runtime's schedule instead.
template <class Body>
void ParallelFor(long first, long last, long cells_per_index, Body&& body) {
    if (first > last) return;
    const long count = last - first + 1;
    // The team keeps its size when there are fewer indices or grains than
    // threads: a smaller one would cost the runtime's threads beyond it
    // their lives.
    const int workers = ThreadsForCells(count * cells_per_index);
    const int threads = workers < count ? workers : static_cast<int>(count);
    const int team_size = threads <= 1 ? 1 : TeamForWorkers(workers);
    parallel_errors errors;
    if (threads <= 1) {
        const bool top = !omp_in_parallel();
        const double start = top && LoopTallyAsked() ? omp_get_wtime() : -1.0;
        for (long i = first; i <= last && !errors.Failed(); ++i) errors.Capture([&] { body(i); });
        if (top) NoteSerialLoop(start < 0.0 ? -1.0 : omp_get_wtime() - start, LoopSiteOf<Body>());
    } else if (RuntimeScheduleAsked()) {
        const double start = omp_get_wtime();
#pragma omp parallel for num_threads(workers) schedule(runtime)
        for (long i = first; i <= last; ++i) errors.Capture([&] { body(i); });
        if (!omp_in_parallel()) NoteParallelLoop(omp_get_wtime() - start);
    } else {
        const std::unique_ptr<share_cursor[]> shares(new share_cursor[static_cast<std::size_t>(threads)]);
        for (int s = 0; s < threads; ++s) {
            shares[s].next.store(first + count * s / threads, std::memory_order_relaxed);
            shares[s].end = first + count * (s + 1) / threads;
        }
        // A smaller team than asked for still does every share: its
        // threads go on to the shares of those that did not start.
        const double start = omp_get_wtime();
        double work = 0.0;
        int team = 1;
#pragma omp parallel num_threads(team_size) reduction(+ : work)
        {
            const int own = omp_get_thread_num();
            if (own == 0) team = omp_get_num_threads();
            if (own < threads) {
                const double begun = omp_get_wtime();
                for (int k = 0; k < threads; ++k) {
                    share_cursor& share = shares[(own + k) % threads];
                    for (long i = share.next.fetch_add(1, std::memory_order_relaxed); i < share.end;
                         i = share.next.fetch_add(1, std::memory_order_relaxed))
                        errors.Capture([&] { body(i); });
                }
                work += omp_get_wtime() - begun;
            }
        }
        const double wall = omp_get_wtime() - start;
        const double mean_work = work / (team < threads ? team : threads);
        NoteTeamCost(wall, mean_work);
        if (!omp_in_parallel()) NoteParallelLoop(wall, mean_work, LoopSiteOf<Body>());
    }
    errors.Rethrow();
}

}  // namespace fq
