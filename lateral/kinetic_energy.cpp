#include "lateral/kinetic_energy.h"

#include <cmath>

namespace fq {

double KineticEnergyPerMm(double intensity) {
    if (!(intensity > kRainPauseIntensity)) return 0.0;
    if (intensity >= kMaximumEnergyIntensity) return 28.33;
    return 11.89 + 8.73 * std::log10(intensity);
}

}  // namespace fq
