#pragma once
// No exception may leave an OpenMP region: the body of every parallel loop
// runs through Capture, which keeps the first error code, and Rethrow
// throws it once the region has ended.
#include <atomic>

namespace fq {

class parallel_errors {
public:
    // Runs body unless an earlier iteration failed; an int thrown inside is
    // kept, any other exception is kept as 103. Only the first is kept.
    template <class Body>
    void Capture(Body&& body) noexcept {
        if (failed_.load(std::memory_order_relaxed)) return;
        try {
            body();
        } catch (int code) {
            Keep(code);
        } catch (...) {
            Keep(103);
        }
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

// Threads worth using for a loop over the given cells: one per full grain,
// at least 1, at most the runtime's team.
int ThreadsForCells(long cells);

// body(i) for i = first..last, each index worth cells_per_index cells (a
// row loop passes the row's columns): a parallel loop with the runtime
// schedule when the work pays for more than one thread (never more threads
// than indices), else in turn on the calling thread. The first error code
// is thrown after the loop.
template <class Body>
void ParallelFor(long first, long last, long cells_per_index, Body&& body) {
    if (first > last) return;
    const long count = last - first + 1;
    const int by_cells = ThreadsForCells(count * cells_per_index);
    const int threads = by_cells < count ? by_cells : static_cast<int>(count);
    parallel_errors errors;
    if (threads <= 1) {
        for (long i = first; i <= last && !errors.Failed(); ++i) errors.Capture([&] { body(i); });
    } else {
#pragma omp parallel for num_threads(threads) schedule(runtime)
        for (long i = first; i <= last; ++i) errors.Capture([&] { body(i); });
    }
    errors.Rethrow();
}

}  // namespace fq
