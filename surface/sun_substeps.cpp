/*
 * Divides the daylight of a time step into equal parts, takes the sun's position at the middle of
 * each, and sums the clear-sky radiation over them for a given transmissivity.
 */
#include "surface/sun_substeps.h"

#include <cmath>

#include "framework/solar_geometry.h"

namespace fq {

sun_substeps SunSubsteps(const sun_substep_input& in) {
    sun_substeps s;
    const double daylight_hours = in.step_minutes / 60.0 * in.day_fraction;
    // 2.5 hours give 3 parts of 0.83 hours. The 0.001 keeps rounding from adding a part: 8.0005
    // hours stay 8.
    const double n = std::ceil(daylight_hours - 0.001);
    if (!(n >= 1.0)) return s;
    s.count = static_cast<int>(n);
    s.length_hours = daylight_hours / n;
    // Parts count from 1; entry 0 is unused.
    s.cosines.assign(static_cast<std::size_t>(s.count) + 1, 0.0);
    const double first = in.step_end - in.step_minutes / 60.0 + in.dark_before_sunrise;
    for (int k = 1; k <= s.count; ++k) {
        double azimuth = 0.0, elevation = 0.0;
        SunPosition(in.day, in.month, azimuth, elevation, in.latitude, in.longitude,
                    first + (k - 0.5) * s.length_hours, in.meridian);
        s.cosines[static_cast<std::size_t>(k)] = std::cos(kSolarPi / 2.0 - elevation);
    }
    return s;
}

double Transmissivity(double a, double b, long day, int month) {
    return a + b * std::cos(2.0 * 3.14159265359 * ((month - 1) * 30.5 + 10.0 + static_cast<double>(day)) / 365.0);
}

double ClearSkyRadiation(const sun_substeps& sun, double tau) {
    if (sun.count < 1) return 0.0;
    // A sun too low in the middle part, the third of 5, makes the whole step 0.
    if (sun.cosines[static_cast<std::size_t>(sun.count / 2 + 1)] <= 0.017) return 0.0;
    double sum = 0.0;
    for (int k = 1; k <= sun.count; ++k) {
        const double c = sun.cosines[static_cast<std::size_t>(k)];
        if (c <= 0.0) continue;
        sum += c * sun.length_hours * 1367.0 * std::pow(tau, 970.0 / 1013.0 / c);
    }
    return sum;
}

}  // namespace fq
