#pragma once
// Water in mm per step over an area in km2 as a flow in m3/s.

namespace fq {

// 1 mm of water over 1 km2 is 1000 m3 (10^-3 m x 10^6 m2); leaving in a
// step of dt minutes (60 s each) it flows at 1000 / 60 / dt m3/s. The
// factor 1000 / 60 stands rounded to 16.6666667, the value every discharge
// in m3/s has been computed with.
inline constexpr double kM3sPerMmKm2AndMinute = 16.6666667;

// Water of mm_km2 [mm x km2] leaving in a step of dt_minutes [min], in
// m3/s. The caller forms the product in its own type (a product of floats
// stays one), as each flow has always been computed.
constexpr double MmKm2PerStepToM3s(double mm_km2, double dt_minutes) {
    return mm_km2 * kM3sPerMmKm2AndMinute / dt_minutes;
}

}  // namespace fq
