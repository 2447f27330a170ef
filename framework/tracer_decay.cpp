/*
 * Computes the share of a tracer left after a step; 1440 minutes at a half time of 1 day leave
 * about 0.5.
 */
#include "framework/tracer_decay.h"

#include <cmath>

namespace fq {

double DecayFactor(double days, double half_time_days) {
    return std::exp(-days / (kMeanLifePerHalfTime * half_time_days));
}

double DecayFactorPerStep(double step_minutes, double half_time_days) {
    return DecayFactor(step_minutes / 60.0 / 24.0, half_time_days);
}

}  // namespace fq
