#include "meteo/interval_sun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/solar_geometry.h"

namespace {

TEST(IntervalSun, SubIntervalsSplitTheStepEvenly) {
    // A daily step ending at 24 in four parts.
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(fq::SubIntervalCentre(24.0, 24.0, 4, k), 3.0 + 6.0 * k);
    // A single part is centred in the step.
    EXPECT_DOUBLE_EQ(fq::SubIntervalCentre(11.0, 1.0, 1, 0), 10.5);
    // One-minute parts: the last one still ends at the step's end.
    EXPECT_NEAR(fq::SubIntervalCentre(12.0, 1.0, 60, 59) + 1.0 / 120.0, 12.0, 1e-12);
}

TEST(IntervalSun, ClearSkyRadiation) {
    // Sun in the zenith for a whole hour.
    EXPECT_NEAR(fq::ClearSkyRadiation(1.0, 1.0, fq::kSolarPi / 2), 1367.0 * std::pow(0.86, 0.9), 1e-6);
    // Half of two hours daylit, sun at 30 degrees: the air mass doubles.
    EXPECT_NEAR(fq::ClearSkyRadiation(2.0, 0.5, fq::kSolarPi / 6), 1367.0 * std::pow(0.86, 1.8), 1e-3);
    EXPECT_EQ(fq::ClearSkyRadiation(1.0, 1.0, 0.01), 0.0);
    EXPECT_EQ(fq::ClearSkyRadiation(1.0, 1.0, -0.2), 0.0);
}

// At the equator (meridian = longitude) the sun rises near 6 and sets
// near 18 on the clock, shifted by the equation of time.
TEST(IntervalSun, DaylightAndSunOfAnHourAroundSunrise) {
    const long day = 1;
    const int month = 4;
    const double sunrise = 6.0 - fq::EquationOfTime(day, month);
    // The hour that ends half an hour after sunrise.
    const fq::interval_sun s = fq::SunOfSubInterval(day, month, sunrise, 1.0, 0.0, 15.0, 15.0);
    EXPECT_EQ(s.night_flag, 0);
    EXPECT_NEAR(s.day_fraction, 0.5, 1e-9);
    EXPECT_NEAR(s.dark_before_sunrise, 0.5, 1e-9);
    // The sun stands where it is a quarter of an hour after sunrise.
    double azimuth, elevation;
    fq::SunPosition(day, month, azimuth, elevation, 0.0, 15.0, sunrise + 0.25, 15.0);
    EXPECT_NEAR(s.elevation, elevation, 1e-12);
    EXPECT_NEAR(s.azimuth, azimuth, 1e-12);
    EXPECT_NEAR(s.cos_zenith, std::sin(elevation), 1e-9);
    EXPECT_NEAR(s.radiation, fq::ClearSkyRadiation(1.0, 0.5, elevation), 1e-9);

    // Deep in the night: nothing, the sun counted in the zenith.
    const fq::interval_sun n = fq::SunOfSubInterval(day, month, 2.5, 1.0, 0.0, 15.0, 15.0);
    EXPECT_EQ(n.night_flag, 1);
    EXPECT_EQ(n.radiation, 0.0);
    EXPECT_EQ(n.azimuth, 0.0);
    EXPECT_EQ(n.cos_zenith, 1.0);
}

TEST(IntervalSun, LowSunIsDayWithoutRadiation) {
    // A short sub-interval a minute or two after sunrise at the equator.
    const long day = 1;
    const int month = 4;
    const double sunrise = 6.0 - fq::EquationOfTime(day, month);
    const fq::interval_sun s = fq::SunOfSubInterval(day, month, sunrise + 0.03, 0.02, 0.0, 15.0, 15.0);
    EXPECT_EQ(s.night_flag, 0);
    EXPECT_GT(s.elevation, 0.0);
    EXPECT_LT(s.elevation, 0.017);
    EXPECT_EQ(s.radiation, 0.0);
}

TEST(IntervalSun, PolarDayAndNight) {
    struct Case {
        long day;
        int month;
        double hour;
        int night_flag;
    };
    // At 80 degrees north: midnight in June is day, noon in December night.
    for (const Case c : {Case{21, 6, 0.5, 0}, Case{21, 6, 12.5, 0}, Case{21, 12, 12.5, 1}, Case{21, 12, 0.5, 1}}) {
        SCOPED_TRACE(c.month * 100 + c.hour);
        const fq::interval_sun s = fq::SunOfSubInterval(c.day, c.month, c.hour, 1.0, 80.0, 15.0, 15.0);
        EXPECT_EQ(s.night_flag, c.night_flag);
        EXPECT_TRUE(std::isfinite(s.azimuth) && std::isfinite(s.elevation));
        if (c.night_flag == 0) {
            EXPECT_EQ(s.day_fraction, 1.0);
            EXPECT_GT(s.elevation, 0.0);
            EXPECT_GT(s.radiation, 0.0);
        } else {
            EXPECT_EQ(s.radiation, 0.0);
        }
    }
}

}  // namespace
