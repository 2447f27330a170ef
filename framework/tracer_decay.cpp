#include "framework/tracer_decay.h"

#include <cmath>

namespace fq {

double DecayFactorPerStep(double step_minutes, double half_time_days) {
    // 1.442695041111 = 1 / ln 2
    return std::exp(step_minutes / 60.0 / -24.0 / (1.442695041111 * half_time_days));
}

}  // namespace fq
