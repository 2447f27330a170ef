#pragma once
// Infiltration capacity of a silting-up soil surface: it falls from the
// capacity of a fresh surface (65 mm/h) toward the soil's final capacity
// as the rain's kinetic energy since the last rain pause accumulates, the
// faster the higher the surface's disposition to silt up.
namespace fq {

inline constexpr double kFreshSurfaceCapacity = 65.0;  // mm/h

// fc [mm/h] from the geometric mean grain diameter [micrometres] and the
// sand fraction (above 0).
double FinalInfiltrationCapacity(double mean_diameter, double sand);

// The part of the disposition that the soil fixes: 0.013 (100 sand)^-1.03
// Dg^0.7; the days since the last tillage add TSBB^-0.19.
double DispositionFactor(double mean_diameter, double sand);
double SiltingUpDisposition(double disposition_factor, double days_since_tillage);

// Capacity of a step of time_step minutes [mm] after kinetic energy
// [J/m2] on a surface of the given disposition.
double StepInfiltrationCapacity(double final_capacity, double disposition, double kinetic_energy,
                                double time_step);

}  // namespace fq
