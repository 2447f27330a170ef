/*
 * Withdraws evaporation from a cell's snow or relative soil storage, limited by what is stored,
 * and updates the store through its reference; SoilStorageDemand reduces the demand of dry soil
 * beforehand.
 */
#include "surface/evaporation_sources.h"

namespace fq {

float TakeFromSnow(float& snow, float& demand) {
    float taken;
    if (snow < demand) {
        taken = snow;
        demand -= snow;
        snow = 0.0f;
    } else {
        taken = demand;
        snow -= demand;
        demand = 0.0f;
    }
    return taken;
}

double TakeFromSoilStorage(float& theta, double capacity, double demand) {
    // Written as negations so that a NaN also ends here with 0.
    if (!(capacity > 0.0) || !(demand > 0.0)) return 0.0;
    const double left = theta - demand / capacity;
    if (left >= 0.0) {
        theta = static_cast<float>(left);
        return demand;
    }
    // The shortfall stays in the demand: only what was stored leaves.
    const double taken = theta > 0.0f ? static_cast<double>(theta) * capacity : 0.0;
    theta = 0.0f;
    return taken;
}

double SoilStorageDemand(double demand, double rho) { return rho < 0.6 ? demand * rho / 0.6 : demand; }

}  // namespace fq
