#pragma once
// The sun over the daylit part of a time step, cut into sub-steps of at
// most an hour, and the clear-sky radiation it brings to a horizontal
// surface. Computed once per step, not per cell.
#include <vector>

namespace fq {

struct sun_substep_input {
    long day = 1;
    int month = 1;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double meridian = 0.0;   // reference meridian of the data's clock
    double step_end = 0.0;   // clock hours at the end of the step
    double step_minutes = 0.0;
    double day_fraction = 0.0;
    double dark_before_sunrise = 0.0;  // hours of the step before sunrise
};

struct sun_substeps {
    int count = 0;
    double length_hours = 0.0;
    // Cosine of the sun's zenith angle in the middle of sub-step k at
    // cosines[k], k = 1..count. Steps longer than a day may need more than
    // 24 sub-steps, hence a vector.
    std::vector<double> cosines;
};

// The daylit hours of the step (step length times day fraction) in equal
// sub-steps from sunrise on.
sun_substeps SunSubsteps(const sun_substep_input& in);

// Seasonal transmissivity of the atmosphere a + b cos(2 pi (30.5 (month - 1) + 10 + day) / 365).
double Transmissivity(double a, double b, long day, int month);

// Clear-sky radiation [Wh/m^2] of the sub-steps: the sum of
// cos * length * 1367 * tau^(970 / 1013 / cos). Nothing when the middle
// sub-step's sun stands no higher than cos 0.017; a sub-step with the sun
// at or below the horizon adds nothing (tau would be raised to a huge or
// negative power).
double ClearSkyRadiation(const sun_substeps& sun, double tau);

}  // namespace fq
