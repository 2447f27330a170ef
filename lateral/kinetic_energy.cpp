#include "lateral/kinetic_energy.h"

#include <cmath>

namespace fq {

double KineticEnergyPerMm(double intensity) {
    if (!(intensity > kRainPauseIntensity)) return 0.0;
    // Wischmeier and Smith in SI units [J m-2 mm-1], I in mm/h; 28.33 is
    // about the relation's value at 76.2 mm/h.
    if (intensity >= kMaximumEnergyIntensity) return 28.33;
    return 11.89 + 8.73 * std::log10(intensity);
}

}  // namespace fq
