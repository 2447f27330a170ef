// Clear-sky radiation summed over the daylit sub-steps of a step.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/solar_geometry.h"
#include "surface/sun_substeps.h"

namespace {

// The equator on 21 March (day 80), longitude on the reference meridian,
// one daily step whose daylit half is centred on solar noon.
fq::sun_substep_input EquinoxDay() {
    fq::sun_substep_input in;
    in.day = 21;
    in.month = 3;
    in.step_end = 24.0;
    in.step_minutes = 1440.0;
    in.day_fraction = 0.5;
    // Solar noon on the clock is 12 h minus the equation of time.
    in.dark_before_sunrise = 6.0 - fq::EquationOfTime(21, 3);
    return in;
}

TEST(SunSubsteps, ClearSkyDayAtTheEquatorIsTheDiscreteSumOfTheSun) {
    const fq::sun_substeps sun = fq::SunSubsteps(EquinoxDay());
    ASSERT_EQ(sun.count, 12);
    EXPECT_DOUBLE_EQ(sun.length_hours, 1.0);
    // Sub-steps at +-0.5 .. +-5.5 h from noon: 1367 * 2 * sum cos(7.5 .. 82.5 deg)
    // = 10,473 Wh/m^2; the declination of -0.5 deg costs 0.004 %.
    EXPECT_NEAR(fq::ClearSkyRadiation(sun, 1.0), 10473.0, 2.0);
    // Within 0.3 % of the integral over the day, 1367 * 24 / pi (FAO-56 eq. 21
    // at the equinox on the equator, without the eccentricity correction).
    EXPECT_NEAR(fq::ClearSkyRadiation(sun, 1.0) / (1367.0 * 24.0 / 3.14159265358979), 1.0, 0.003);
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR(sun.cosines[static_cast<std::size_t>(k)], std::cos((82.5 - 15.0 * (k - 1)) * 3.14159265 / 180.0),
                    2e-3)
            << k;
}

TEST(SunSubsteps, TransmissivityLowersTheSunByItsAirMass) {
    fq::sun_substeps sun;
    sun.count = 1;
    sun.length_hours = 2.0;
    sun.cosines = {0.0, 0.5};
    // Sun at 30 deg: air mass 970 / 1013 / 0.5.
    EXPECT_NEAR(fq::ClearSkyRadiation(sun, 0.7), 0.5 * 2.0 * 1367.0 * std::pow(0.7, 970.0 / 1013.0 / 0.5), 1e-9);
    EXPECT_NEAR(fq::Transmissivity(0.6, 0.1, 20, 12), 0.6 + 0.1 * std::cos(2.0 * 3.14159265359 * 365.5 / 365.0), 1e-12);
}

TEST(SunSubsteps, SubStepsWithoutSunAddNothing) {
    fq::sun_substeps sun;
    sun.count = 3;
    sun.length_hours = 1.0;
    const double lit = 0.9 * 1367.0 * std::pow(0.7, 970.0 / 1013.0 / 0.9) + 0.4 * 1367.0 * std::pow(0.7, 970.0 / 1013.0 / 0.4);
    for (double below : {-0.2, 0.0}) {
        sun.cosines = {0.0, 0.4, 0.9, below};
        EXPECT_NEAR(fq::ClearSkyRadiation(sun, 0.7), lit, 1e-9) << below;
    }
    // The middle sub-step's sun at cos 0.017 or lower: none at all.
    sun.cosines = {0.0, 0.4, 0.017, 0.3};
    EXPECT_EQ(fq::ClearSkyRadiation(sun, 0.7), 0.0);
    // Daylight shifted three hours late: the last sub-steps lie after
    // sunset and the day keeps only its daylit ones.
    fq::sun_substep_input late = EquinoxDay();
    late.dark_before_sunrise += 3.0;
    const fq::sun_substeps shifted = fq::SunSubsteps(late);
    const double sum = fq::ClearSkyRadiation(shifted, 0.8);
    EXPECT_TRUE(std::isfinite(sum));
    double expected = 0.0;
    for (int k = 1; k <= shifted.count; ++k) {
        const double c = shifted.cosines[static_cast<std::size_t>(k)];
        if (c > 0.0) expected += c * 1367.0 * std::pow(0.8, 970.0 / 1013.0 / c);
    }
    EXPECT_NEAR(sum, expected, 1e-6);
    EXPECT_LT(shifted.cosines[12], 0.0);
}

TEST(SunSubsteps, TwoDayStepsNeedMoreThan24SubSteps) {
    fq::sun_substep_input in = EquinoxDay();
    in.step_minutes = 2880.0;
    in.step_end = 48.0;
    in.day_fraction = 0.9;
    const fq::sun_substeps sun = fq::SunSubsteps(in);
    EXPECT_EQ(sun.count, 44);  // 43.2 daylit hours
    EXPECT_EQ(sun.cosines.size(), 45u);
}

}  // namespace
