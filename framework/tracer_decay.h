#pragma once
// Radioactive decay of a tracer over one time step.

namespace fq {

// The share left after a step of step_minutes: 0.5 to the power of the
// step in days over the half time in days.
double DecayFactorPerStep(double step_minutes, double half_time_days);

}  // namespace fq
