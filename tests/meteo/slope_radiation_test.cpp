#include "meteo/slope_radiation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/solar_geometry.h"

namespace {

constexpr double kPi = fq::kSolarPi;

struct sun_at {
    double azimuth, elevation, zenith;
};

// The sun at the given solar time: the longitude is chosen so that the
// clock shows solar time on that day.
sun_at SunAtSolarTime(long day, int month, double latitude, double solar_hour) {
    const double meridian = 15.0;
    const double longitude = meridian - 15.0 * fq::EquationOfTime(day, month);
    sun_at s{};
    fq::SunPosition(day, month, s.azimuth, s.elevation, latitude, longitude, solar_hour, meridian);
    s.zenith = kPi / 2.0 - s.elevation;
    return s;
}

double Incidence(float aspect, float slope, const sun_at& s) {
    return fq::IncidenceCosine(aspect, slope, s.azimuth, std::cos(s.zenith), std::sin(s.zenith));
}

TEST(SlopeRadiation, IncidenceCosineIsTheAngleBetweenSunAndSurfaceNormal) {
    struct Case {
        float aspect, slope;
        double azimuth, zenith;
    };
    for (const Case c : {Case{180, 30, 3.0, 0.8}, Case{0, 45, 1.2, 1.4}, Case{270, 10, 5.9, 0.1},
                         Case{195, 60, 0.3, 1.5}}) {
        const double expected = fq::CosAngle(c.aspect * kPi / 180, c.slope * kPi / 180, c.azimuth, c.zenith);
        EXPECT_NEAR(fq::IncidenceCosine(c.aspect, c.slope, c.azimuth, std::cos(c.zenith), std::sin(c.zenith)),
                    expected, 1e-12);
    }
}

// The textbook example: a surface at 43 degrees north, tilted 45 degrees
// and facing 15 degrees west of south, on 13 February at 10:30 solar time.
TEST(SlopeRadiation, TextbookAngleOfIncidenceAndCorrection) {
    const sun_at s = SunAtSolarTime(13, 2, 43.0, 10.5);
    const double c = Incidence(195.0f, 45.0f, s);
    EXPECT_NEAR(std::acos(c) * 180.0 / kPi, 35.0, 0.5);
    const double radiation = 500.0;
    const double horizontal = radiation * std::cos(s.zenith);
    const double received = fq::SlopeRadiation(c, std::cos(s.zenith), radiation, false);
    EXPECT_NEAR(fq::CorrectionFactor(static_cast<float>(received), horizontal), 1.67, 0.01);
}

TEST(SlopeRadiation, EquinoxNoonAt45NorthOnSouthAndNorthSlopes) {
    // 22 March, the declination closest to 0.
    const sun_at s = SunAtSolarTime(22, 3, 45.0, 12.0);
    EXPECT_NEAR(s.azimuth, fq::kAzimuthPi, 1e-3);
    const double cz = std::cos(s.zenith);
    struct Case {
        float aspect;
        double factor;
    };
    for (const Case c : {Case{180.0f, 1.37}, Case{0.0f, 0.37}, Case{90.0f, std::cos(30 * kPi / 180)}}) {
        SCOPED_TRACE(c.aspect);
        const double received = fq::SlopeRadiation(Incidence(c.aspect, 30.0f, s), cz, 1.0, false);
        EXPECT_NEAR(fq::CorrectionFactor(static_cast<float>(received), cz), c.factor, 0.01);
    }
    // Flat ground receives what the horizontal does, whatever its aspect.
    EXPECT_NEAR(fq::CorrectionFactor(static_cast<float>(fq::SlopeRadiation(Incidence(77.0f, 0.0f, s), cz, 1.0, false)), cz),
                1.0, 1e-6);
}

TEST(SlopeRadiation, BehindTheSunOvercastAndGrazingIncidence) {
    const double cz = 0.1;  // low sun
    EXPECT_EQ(fq::SlopeRadiation(-0.2, cz, 100.0, false), 0.0);
    EXPECT_EQ(fq::SlopeRadiation(0.0, cz, 100.0, false), 0.0);
    // The surface faces away from the sun: overcast does not make it horizontal.
    EXPECT_EQ(fq::SlopeRadiation(-0.2, cz, 100.0, true), 0.0);
    EXPECT_NEAR(fq::SlopeRadiation(0.3, cz, 100.0, false), 30.0, 1e-9);
    EXPECT_NEAR(fq::SlopeRadiation(0.3, cz, 100.0, true), 10.0, 1e-9);
    // Grazing incidence is capped at five times the horizontal's.
    EXPECT_NEAR(fq::SlopeRadiation(0.8, cz, 100.0, false), 50.0, 1e-9);
    EXPECT_TRUE(fq::Overcast(0.09f));
    EXPECT_FALSE(fq::Overcast(0.1f));
}

TEST(SlopeRadiation, CorrectionFactorWithoutSunIsZero) {
    EXPECT_EQ(fq::CorrectionFactor(0.0f, 0.0), 0.0f);
    EXPECT_EQ(fq::CorrectionFactor(5.0f, 0.0), 0.0f);
    EXPECT_FLOAT_EQ(fq::CorrectionFactor(5.0f, 4.0), 1.25f);
}

TEST(SlopeRadiation, ExposureTemperature) {
    struct Case {
        float factor, sunshine, spread;
        bool sun;
        float expected;  // added to the temperature
    };
    for (const Case c : {Case{0.1f, 1.0f, 2.0f, true, -2.0f * 1.6094f},
                         Case{0.2f, 0.5f, 2.0f, true, -1.6094f},  // the floor holds at 0.2 itself
                         Case{0.21f, 1.0f, 1.0f, true, std::log(0.21f)},
                         Case{0.1f, 1.0f, 2.0f, false, 0.0f},
                         Case{1.0f, 1.0f, 2.0f, true, 0.0f},
                         Case{1.5f, 0.5f, 3.0f, true, 1.5f * std::log(1.5f)},
                         Case{1.5f, 0.0f, 3.0f, true, 0.0f}}) {
        SCOPED_TRACE(c.factor);
        EXPECT_NEAR(fq::ExposureTemperature(10.0f, c.factor, c.sunshine, c.spread, c.sun), 10.0f + c.expected,
                    1e-5);
    }
}

}  // namespace
