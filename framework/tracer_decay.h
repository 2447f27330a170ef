#pragma once
// Radioactive decay of a tracer over one time step.

namespace fq {

// 1 / ln 2 as the tracers' decay has always used it (the exact value is
// 1.4426950408889634): a half time times this is the mean life.
inline constexpr double kMeanLifePerHalfTime = 1.442695041111;

// The share left after days [d] of a tracer of half time half_time_days [d]:
// exp(-days / mean life), 0.5 to the power days over the half time. The
// one decay formula of the model; callers differ only in how they turn
// their step into days, which stays as it is (dividing minutes by 1440 and
// by 60 then 24 round differently).
double DecayFactor(double days, double half_time_days);

// The share left after a step of step_minutes: 0.5 to the power of the
// step in days over the half time in days.
double DecayFactorPerStep(double step_minutes, double half_time_days);

}  // namespace fq
