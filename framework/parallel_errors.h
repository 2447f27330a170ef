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

// body(i) for i = first..last as a parallel loop with the runtime schedule;
// the first error code is thrown after the loop.
template <class Body>
void ParallelFor(long first, long last, Body&& body) {
    parallel_errors errors;
#pragma omp parallel for schedule(runtime)
    for (long i = first; i <= last; ++i) errors.Capture([&] { body(i); });
    errors.Rethrow();
}

}  // namespace fq
