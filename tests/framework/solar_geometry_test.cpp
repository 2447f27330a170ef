#include "framework/solar_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;

TEST(SolarGeometry, DeclinationMatchesPublishedValues) {
    EXPECT_EQ(fq::DayOfYear(21, 6), 172.0);
    EXPECT_EQ(fq::DayOfYear(1, 3), 60.0);  // February always 28 days
    // Almanac: +23.44 at the June solstice, -23.0 on 1 January, -23.44 at
    // the December solstice.
    EXPECT_NEAR(fq::SolarDeclination(21, 6), 23.4, 0.05);
    EXPECT_NEAR(fq::SolarDeclination(1, 1), -23.0, 0.05);
    EXPECT_NEAR(fq::SolarDeclination(21, 12), -23.4, 0.05);
}

TEST(SolarGeometry, EquationOfTimeFollowsItsMonthlyTable) {
    // Minutes on the first of each month, and published values of the
    // apparent minus the mean solar time on those days.
    const double table[12] = {-3.2, -13.6, -12.6, -4.2, 2.8, 2.5, -3.5, -6.3, -0.3, 10, 16.4, 11.3};
    const double almanac[12] = {-3.3, -13.6, -12.5, -4.1, 2.9, 2.3, -3.7, -6.3, -0.2, 10.1, 16.4, 11.2};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_DOUBLE_EQ(fq::EquationOfTime(1, m), table[m - 1] / 60.0) << "month " << m;
        EXPECT_NEAR(fq::EquationOfTime(1, m) * 60.0, almanac[m - 1], 0.5) << "month " << m;
    }
    EXPECT_DOUBLE_EQ(fq::EquationOfTime(16, 1), (16.0 / 31) * -3.2 / 60 + (15.0 / 31) * -13.6 / 60);
    // 31 December runs towards the value of 1 January.
    EXPECT_DOUBLE_EQ(fq::EquationOfTime(31, 12), (1.0 / 31) * 11.3 / 60 + (30.0 / 31) * -3.2 / 60);
    EXPECT_TRUE(std::isnan(fq::EquationOfTime(1, 13)));
    EXPECT_TRUE(std::isnan(fq::SolarDeclination(1, -9999)));
}

TEST(SolarGeometry, NoonElevationAndAzimuth) {
    // On the reference meridian the sun culminates at 12 - e clock time.
    const double noon = 12.0 - fq::EquationOfTime(21, 6);
    EXPECT_NEAR(fq::SunElevation(21, 6, 50.0, 15.0, noon, 15.0), 90.0 - 50.0 + 23.44, 0.1);
    double az, el;
    fq::SunPosition(21, 6, az, el, 50.0, 15.0, noon, 15.0);
    EXPECT_NEAR(az, 3.14159265359, 1e-6);  // due south
    EXPECT_NEAR(el / kDeg, 63.4, 0.1);

    // 5 degrees west of the meridian the sun culminates 20 minutes later.
    const double west_noon = noon + 20.0 / 60.0;
    EXPECT_NEAR(fq::SunElevation(21, 6, 50.0, 10.0, west_noon, 15.0), 63.4, 0.1);

    // Morning sun in the east, afternoon sun mirrored in the west.
    double am, pm;
    fq::SunPosition(21, 6, am, el, 50.0, 15.0, noon - 3.0, 15.0);
    fq::SunPosition(21, 6, pm, el, 50.0, 15.0, noon + 3.0, 15.0);
    EXPECT_GT(am, 0.0);
    EXPECT_LT(am, 3.14159265359);
    EXPECT_NEAR(am + pm, 6.28318530718, 1e-6);

    // Below the horizon the depression comes back as a positive angle: at
    // midnight of the December solstice the sun stands 90 - 50 + 23.4
    // degrees below the horizon at 50 N.
    EXPECT_NEAR(fq::SunElevation(21, 12, 50.0, 15.0, 24.0 - fq::EquationOfTime(21, 12), 15.0), 63.4, 0.1);
}

TEST(SolarGeometry, SunriseAndSunset) {
    double sr, ss;
    // Equator: 6 and 18 h solar time on every day.
    for (int m : {1, 2, 6, 11}) {
        const double e = fq::EquationOfTime(10, m);
        fq::SunriseSunset(10, m, sr, ss, 0.0, 15.0, 15.0);
        EXPECT_NEAR(sr, 6.0 - e, 1e-6) << "month " << m;
        EXPECT_NEAR(ss, 18.0 - e, 1e-6) << "month " << m;
    }
    // Geometric day length at 50 N at the June solstice: 2 acos(-tan(50) tan(23.44)) / 15.
    fq::SunriseSunset(21, 6, sr, ss, 50.0, 10.0, 15.0);
    EXPECT_NEAR(ss - sr, 16.15, 0.05);
    EXPECT_NEAR(fq::SunElevation(21, 6, 50.0, 10.0, sr, 15.0), 0.0, 1e-4);
    double az, el;
    fq::SunPosition(21, 6, az, el, 50.0, 10.0, ss, 15.0);
    EXPECT_NEAR(el, 0.0, 1e-5);
    EXPECT_GT(az, 4.5);  // north-west in June

    fq::SunriseSunset(21, 6, sr, ss, 80.0, 15.0, 15.0);
    EXPECT_EQ(sr, -1.0);
    EXPECT_EQ(ss, -1.0);
    EXPECT_EQ(fq::PolarDayOrNight(21, 6, 80.0), 1);
    EXPECT_EQ(fq::PolarDayOrNight(21, 12, 80.0), -1);
    EXPECT_EQ(fq::PolarDayOrNight(21, 6, -80.0), -1);
    EXPECT_EQ(fq::PolarDayOrNight(21, 6, 50.0), 0);
}

TEST(SolarGeometry, CosAngleOfTwoDirections) {
    EXPECT_NEAR(fq::CosAngle(0.0, 0.0, 1.0, 0.0), 1.0, 1e-12);  // both in the zenith
    // A 30 degree slope facing the sun standing 30 degrees above its horizon.
    EXPECT_NEAR(fq::CosAngle(3.0, 30 * kDeg, 3.0, 60 * kDeg), std::cos(30 * kDeg), 1e-12);
    EXPECT_NEAR(fq::CosAngle(0.0, 90 * kDeg, 3.14159265358979, 90 * kDeg), -1.0, 1e-12);
}

TEST(SolarGeometry, NightFractionOfAStep) {
    struct Case {
        double sunrise, sunset, step_end, time_step;
        double before, after, night;
        int flag;
    } cases[] = {
        {6, 18, 24, 1440, 6, 6, 0.5, 0},       // daily step
        {5.5, 18, 6, 60, 0.5, 0, 0.5, 0},      // hourly step with the sunrise
        {6, 18, 18.5, 60, 0, 0.5, 0.5, 0},     // hourly step with the sunset
        {6, 18, 13, 60, 0, 0, 0, 0},           // full daylight
        {6, 18, 3, 60, 0, 1, 1, 1},            // full night
        {20, 8, 12, 60, 0, 1, 1, 1},           // day across midnight on the clock
        {20, 8, 2, 60, 0, 0, 0, 0},
        {6, 18, 24, 2880, 6, 6, 0.5, 0},       // longer steps: the last 24 hours
        {-1, -1, 24, 1440, 23, 1, 1, 1},       // sunrise and sunset wrap to 23
    };
    for (const Case& c : cases) {
        const fq::daylight d = fq::NightFraction(c.sunrise, c.sunset, c.step_end, c.time_step);
        SCOPED_TRACE(testing::Message() << c.sunrise << " " << c.sunset << " " << c.step_end << " " << c.time_step);
        EXPECT_NEAR(d.dark_before_sunrise, c.before, 1e-9);
        EXPECT_NEAR(d.dark_after_sunset, c.after, 1e-9);
        EXPECT_NEAR(d.night_fraction, c.night == 1 ? 1.0 : c.night, 1e-9);
        EXPECT_NEAR(d.day_fraction, 1.0 - d.night_fraction, 1e-9);
        EXPECT_EQ(d.night_flag, c.flag);
    }
    const fq::daylight d = fq::NightFraction(5.96, 18, 6, 60);  // dark 0.96 of the step
    EXPECT_EQ(d.night_fraction, 1.0);
    EXPECT_EQ(d.day_fraction, 0.0);
    EXPECT_EQ(d.night_flag, 1);
}

TEST(SolarGeometry, PolarDayIsDayAndPolarNightIsNight) {
    struct Case {
        long day;
        int month;
        double latitude, step_end, time_step, day_fraction;
    } cases[] = {
        {21, 6, 80, 24, 1440, 1},  {21, 6, 80, 1, 60, 1},  {21, 6, 80, 13, 60, 1},
        {21, 12, 80, 24, 1440, 0}, {21, 12, 80, 13, 60, 0}, {21, 12, 80, 1, 60, 0},
        {21, 6, -80, 13, 60, 0},   {21, 12, -80, 24, 1440, 1},
    };
    for (const Case& c : cases) {
        const fq::daylight d = fq::DaylightFraction(c.day, c.month, c.step_end, c.time_step, c.latitude, 15, 15);
        SCOPED_TRACE(testing::Message() << c.month << " " << c.latitude << " " << c.step_end);
        EXPECT_EQ(d.day_fraction, c.day_fraction);
        EXPECT_EQ(d.night_fraction, 1.0 - c.day_fraction);
        EXPECT_EQ(d.night_flag, c.day_fraction == 0 ? 1 : 0);
        EXPECT_EQ(d.dark_before_sunrise, 0.0);
    }
    // Where the sun rises and sets nothing changes.
    const fq::daylight d = fq::DaylightFraction(21, 6, 24, 1440, 0.0, 15, 15);
    EXPECT_NEAR(d.night_fraction, 0.5, 1e-9);
}

}  // namespace
