#pragma once
// Kinetic energy of rain per mm of rain depth [J m-2 mm-1] from its
// intensity [mm/h]: the logarithmic relation up to 76.2 mm/h, constant
// above; rain of 0.05 mm/h or less carries none.
namespace fq {

inline constexpr double kRainPauseIntensity = 0.05;      // mm/h; at or below: no rain
inline constexpr double kMaximumEnergyIntensity = 76.2;  // mm/h

double KineticEnergyPerMm(double intensity);

}  // namespace fq
