#include <gtest/gtest.h>

#include <cmath>

#include "meteo/idw_interpolation.h"
#include "meteo/regression_interpolation.h"

namespace {

constexpr float kN = 9999.0f;  // missing marker -10000

fq::idw_settings Idw(float w, float radius) {
    fq::idw_settings s;
    s.weight = w;
    s.weight_code = static_cast<int>(std::floor(w * 1000.0f));
    s.maximum_distance = s.weight_code == 2000 ? radius * radius : radius;
    s.nodata = kN;
    return s;
}

TEST(IdwValue, HandComputedWeights) {
    // stations at distance 1 and 2 from the origin, values 10 and 40
    const double sx[] = {0, 1, -2}, sy[] = {0, 0, 0}, v[] = {0, 10, 40};
    struct Case {
        float w, radius, expected;
    } cases[] = {
        {2.0f, 100.0f, 16.0f},         // (10 + 40/4) / 1.25
        {1.0f, 100.0f, 20.0f},         // (10 + 40/2) / 1.5
        {3.0f, 100.0f, 15.0f / 1.125f},  // (10 + 40/8) / 1.125
        {2.0f, 2.0f, 16.0f},           // a station exactly at the radius counts
        {1.0f, 2.0f, 20.0f},
        {3.0f, 2.0f, 15.0f / 1.125f},
        {2.0f, 1.5f, 10.0f},           // the far station lies outside the radius
        {1.0f, 1.5f, 10.0f},
        {3.0f, 1.5f, 10.0f},
        {2.0f, 0.5f, -10000.0f},       // nothing in range: the missing marker
        {3.0f, 0.5f, -10000.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fq::IdwValue(sx, sy, v, 2, 0.0, 0.0, Idw(c.w, c.radius)), c.expected, 1e-4)
            << "w=" << c.w << " radius=" << c.radius;
}

TEST(IdwValue, EqualDistancesGiveTheMeanAndAStationOnTheCellWeighsOne) {
    const double sx[] = {0, 0, 2}, sy[] = {0, 0, 0}, v[] = {0, 1, 3};
    EXPECT_FLOAT_EQ(fq::IdwValue(sx, sy, v, 2, 1.0, 0.0, Idw(2, 10)), 2.0f);
    // at station 1 (d^2 = 0 taken as 1) and station 2 at d^2 = 4: (1 + 3/4) / 1.25
    EXPECT_FLOAT_EQ(fq::IdwValue(sx, sy, v, 2, 0.0, 0.0, Idw(2, 10)), 1.4f);
}

TEST(IdwValue, InvalidValuesAndNoStations) {
    const double sx[] = {0, 1, 2}, sy[] = {0, 0, 0};
    const double v[] = {0, -10000.0, -9999.0};  // -N - 1 is invalid, -N valid
    EXPECT_FLOAT_EQ(fq::IdwValue(sx, sy, v, 2, 0.0, 0.0, Idw(2, 10)), -9999.0f);
    const double none[] = {0, -10000.0, -20000.0};
    EXPECT_FLOAT_EQ(fq::IdwValue(sx, sy, none, 2, 0.0, 0.0, Idw(2, 10)), -10000.0f);
    EXPECT_FLOAT_EQ(fq::IdwValue(sx, sy, v, 0, 0.0, 0.0, Idw(2, 10)), -10000.0f);
}

TEST(IdwValue, AnisotropicShrinksXOffsets) {
    const double rx[] = {0, 2, 0}, ry[] = {0, 0, 1.5}, v[] = {0, 0, 6};
    // d^2 = (2 * 0.5)^2 = 1 and 2.25: 6 (1/2.25) / (1 + 1/2.25)
    EXPECT_NEAR(fq::IdwValueAnisotropic(rx, ry, v, 2, 0.0, 0.0, 0.5f, Idw(2, 10)), 6.0 / 3.25, 1e-5);
    EXPECT_NEAR(fq::IdwValue(rx, ry, v, 2, 0.0, 0.0, Idw(2, 10)), 6.0 / 2.25 / (0.25 + 1 / 2.25), 1e-5);
}

TEST(ThiessenValue, NearestValidStationLaterWinsTies) {
    const double sx[] = {0, -1, 1, 0.5}, sy[] = {0, 0, 0, 0}, v[] = {0, 1, 2, -10000.0};
    EXPECT_FLOAT_EQ(fq::ThiessenValue(sx, sy, v, 3, 0.0, 0.0, kN), 2.0f);  // tie: the later one
    EXPECT_FLOAT_EQ(fq::ThiessenValue(sx, sy, v, 3, -0.9, 0.0, kN), 1.0f);
    const double none[] = {0, -10000.0};
    EXPECT_FLOAT_EQ(fq::ThiessenValue(sx, sy, none, 1, 0.0, 0.0, kN), -10000.0f);
    EXPECT_FLOAT_EQ(fq::FirstValidValue(v + 1, 2, kN), 2.0f);  // values 2, -10000
    EXPECT_FLOAT_EQ(fq::FirstValidValue(none, 1, kN), -10000.0f);
}

// c1 s1 z1 c2 s2 z2 c3 s3 A bx by
constexpr float kLapse[11] = {10, -0.006f, 500, 12, -0.0065f, 1500, 5, -0.002f, -10000, 0, 0};
constexpr float kPlane[11] = {10, -0.006f, 500, 12, -0.0065f, 1500, 5, -0.002f, 20, 0.01f, 0};

TEST(RegressionSegmentValue, SegmentsBoundsAndPlane) {
    struct Case {
        const float* p;
        double z, expected;
    } cases[] = {
        {kLapse, 200, 10 - 1.2},      {kLapse, 500, 12 - 3.25},  // a bound belongs to segment 2
        {kLapse, 1000, 12 - 6.5},     {kLapse, 1500, 12 - 9.75},
        {kLapse, 2000, 5 - 4},        {kPlane, 200, 21 - 1.2},   // plane P = 20 + 0.01 * 100
        {kPlane, 1000, 21 - 10 + 12 - 6.5}, {kPlane, 2000, 21 - 10 + 5 - 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fq::RegressionSegmentValue(c.p, 100.0, 50.0, c.z, kN), c.expected, 1e-4) << c.z;
    float swapped[11];
    for (int i = 0; i < 11; ++i) swapped[i] = kLapse[i];
    swapped[2] = 1500;
    swapped[5] = 500;  // z1 > z2: above z2 is segment 3
    EXPECT_NEAR(fq::RegressionSegmentValue(swapped, 0, 0, 1000, kN), 5 - 2.0, 1e-4);
    swapped[0] = -10000;
    EXPECT_FLOAT_EQ(fq::RegressionSegmentValue(swapped, 0, 0, 1000, kN), -10000.0f);
}

TEST(BlendedRegressionValue, WeightsRegionsAndMissingLayer) {
    float params[3 * 11] = {};
    for (int i = 0; i < 11; ++i) {
        params[11 + i] = kLapse[i];
        params[22 + i] = kLapse[i];
    }
    params[22 + 3] = 22;  // region 2: c2 = 22, so at z 1000 it gives 15.5 against 5.5
    const int region[] = {1, 2, 1};
    const float weight[] = {0.7f, 0.3f, 0.0f};
    EXPECT_NEAR(fq::BlendedRegressionValue(params, region, weight, 3, 0, 0, 1000, kN), 0.7 * 5.5 + 0.3 * 15.5,
                1e-4);
    const float none[] = {0, 0, 0};
    EXPECT_FLOAT_EQ(fq::BlendedRegressionValue(params, region, none, 3, 0, 0, 1000, kN), 0.0f);
    params[22] = -10000;  // the second region's c1 is missing
    EXPECT_FLOAT_EQ(fq::BlendedRegressionValue(params, region, weight, 3, 0, 0, 1000, kN), -10000.0f);
}

TEST(NearestRegion, FirstOnEqualDistances) {
    const double mr[] = {0, 10, 0, 20}, mc[] = {0, 0, 10, 20};
    EXPECT_EQ(fq::NearestRegion(mr, mc, 3, 0, 0), 1);
    EXPECT_EQ(fq::NearestRegion(mr, mc, 3, 1, 9), 2);
    EXPECT_EQ(fq::NearestRegion(mr, mc, 3, 19, 19), 3);
}

TEST(CellValue, CombinationLimitsAndScenario) {
    EXPECT_FLOAT_EQ(fq::CombineRegressionIdw(10, 20, 0.25f, kN), 12.5f);
    EXPECT_FLOAT_EQ(fq::CombineRegressionIdw(10, -10000, 0.25f, kN), 10.0f);
    EXPECT_FLOAT_EQ(fq::CombineRegressionIdw(-10000, 20, 0.25f, kN), 20.0f);
    EXPECT_FLOAT_EQ(fq::CombineRegressionIdw(-10000, -10000, 0.25f, kN), -10000.0f);
    struct Limit {
        float value, scale, expected;  // limits 0..100, replaced by -5 and 99
    };
    for (const Limit l : {Limit{-10000, 1, -5},  // a missing idw value is below any limit
                          Limit{60, 2, 99}, Limit{3.5f, 2, 7}, Limit{-0.5f, 2, -5},
                          Limit{0, 1, 0}, Limit{50, 2, 100}})  // values at the limits are kept
        EXPECT_FLOAT_EQ(fq::ScaleAndLimit(l.value, l.scale, 0, 100, -5, 99), l.expected) << l.value << " x " << l.scale;
    // a missing idw value scaled by 1 with lower limit and replacement 0 ends as 0
    EXPECT_FLOAT_EQ(fq::ScaleAndLimit(-10000, 1, 0, 100, 0, 100), 0.0f);
    EXPECT_FLOAT_EQ(fq::ApplyScenario(7, 1.5f, 1), 8.5f);
    EXPECT_FLOAT_EQ(fq::ApplyScenario(7, 1.5f, 6), 8.5f);
    EXPECT_FLOAT_EQ(fq::ApplyScenario(7, 1.5f, 3), 10.5f);
}

}  // namespace
