#include "framework/parallel_errors.h"

#include <omp.h>

#include <cstdlib>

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

int ThreadsForCells(long cells) {
    const long grains = cells / kParallelGrainCells;
    if (grains <= 1) return 1;
    const int team = omp_get_max_threads();
    return grains < team ? static_cast<int>(grains) : team;
}

}  // namespace fq
