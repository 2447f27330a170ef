/*
 * Stateless closed formulas: two power laws turn a soil's grain diameter and sand share into its
 * constants, a third weakens the disposition with the days since tillage, and an exponential in
 * the rain energy gives the depth a step can take in.
 */
#include "lateral/infiltration_capacity.h"

#include <cmath>

namespace fq {

double FinalInfiltrationCapacity(double mean_diameter, double sand) {
    return 12.2 * std::pow(mean_diameter, 0.52) * std::pow(100.0 * sand, -0.64);
}

double DispositionFactor(double mean_diameter, double sand) {
    return 0.013 * std::pow(100.0 * sand, -1.03) * std::pow(mean_diameter, 0.7);
}

double SiltingUpDisposition(double disposition_factor, double days_since_tillage) {
    return disposition_factor * std::pow(days_since_tillage, -0.19);
}

double StepInfiltrationCapacity(double final_capacity, double disposition, double kinetic_energy,
                                double time_step) {
    // With no energy yet the exponential is 1 and the final capacity cancels: a step of 10 minutes
    // gives 65 * 10 / 60 = 10.83 mm.
    return ((kFreshSurfaceCapacity - final_capacity) * std::exp(-disposition * kinetic_energy) + final_capacity) *
           time_step / 60.0;
}

}  // namespace fq
