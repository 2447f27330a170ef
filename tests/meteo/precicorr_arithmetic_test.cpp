#include <gtest/gtest.h>

#include <vector>

#include "meteo/regression_refit.h"
#include "meteo/undercatch_factor.h"

namespace {

constexpr float kN = 9999.0f;  // missing marker -10000

fq::undercatch_constants Constants() {
    fq::undercatch_constants k;
    k.limit_temperature = 0.0;
    k.rain_constant = 1.05;
    k.rain_slope = 0.02;
    k.snow_constant = 1.2;
    k.snow_slope = 0.1;
    return k;
}

TEST(UndercatchFactor, RainAboveTheLimitSnowAtOrBelow) {
    struct Case {
        double t, u, expected;
    } cases[] = {
        {5.0, 5.0, 1.15},    // 0.02 * 5 + 1.05
        {0.001, 5.0, 1.15},  // just above the limit: rain
        {0.0, 5.0, 1.7},     // at the limit: snow, 0.1 * 5 + 1.2
        {-3.0, 0.0, 1.2},    // calm: the constant alone
        {20.0, 0.0, 1.05},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fq::UndercatchFactor(Constants(), c.t, c.u), c.expected) << "t=" << c.t << " u=" << c.u;
}

TEST(CorrectStationValues, ValidValuesTakeTheirStationsFactorMissingOnesStay) {
    std::vector<double> v = {0, 10, -10000, -9999, 4};
    const double t[] = {0, 5, 5, 5, -1}, u[] = {0, 5, 5, 0, 2};
    fq::CorrectStationValues(v.data(), 4, t, u, Constants(), kN);
    EXPECT_DOUBLE_EQ(v[1], 11.5);
    EXPECT_DOUBLE_EQ(v[2], -10000.0);          // missing stays missing
    EXPECT_DOUBLE_EQ(v[3], -9999.0 * 1.05);    // -N itself is a valid value
    EXPECT_DOUBLE_EQ(v[4], 4.0 * 1.4);         // snow, 0.1 * 2 + 1.2
    EXPECT_DOUBLE_EQ(v[0], 0.0);
}

TEST(RefitSegment, LeastSquaresLineOfTheCorrectedSamples) {
    struct Case {
        const char* what;
        double lo, hi;
        float slope, constant;
        fq::factor_at_altitude factor;
        bool fitted;
        float expected_slope, expected_constant;
    } cases[] = {
        // samples z^2 at z = 0..10: the best line is 10 z - 15
        {"quadratic samples", 0, 10, 1.0f, 0.0f, [](double z) { return z; }, true, 10.0f, -15.0f},
        // a constant factor keeps the line straight: exact
        {"constant factor", 200, 700, -0.004f, 3.0f, [](double) { return 1.25; }, true, -0.005f, 3.75f},
        // a flat line times 1 + z/1000 is the line 2 + 0.002 z
        {"linear factor", 0, 800, 0.0f, 2.0f, [](double z) { return 1.0 + z / 1000.0; }, true, 0.002f, 2.0f},
        {"empty range", 0, 0, 0.5f, 1.0f, [](double) { return 2.0; }, false, 0.5f, 1.0f},
        {"reversed range", 100, -100, 0.5f, 1.0f, [](double) { return 2.0; }, false, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        float s = c.slope, k = c.constant;
        EXPECT_EQ(fq::RefitSegment(c.lo, c.hi, s, k, c.factor), c.fitted) << c.what;
        EXPECT_NEAR(s, c.expected_slope, 1e-6 + 1e-5 * std::abs(c.expected_slope)) << c.what;
        EXPECT_NEAR(k, c.expected_constant, 1e-5) << c.what;
    }
}

TEST(RefitSegment, ElevenSamplesFromTheLowerBound) {
    std::vector<double> z;
    float s = 1.0f, c = 0.0f;
    fq::RefitSegment(1500, 2500, s, c, [&](double at) {
        z.push_back(at);
        return 1.0;
    });
    ASSERT_EQ(z.size(), 11u);
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_DOUBLE_EQ(z[i], 1500.0 + 100.0 * static_cast<double>(i));
}

struct RegionCase {
    const char* what;
    fq::regression_segments in;
    float max_elevation;
    fq::factor_at_altitude factor;
    bool refitted;
    fq::regression_segments expected;
};

fq::regression_segments Seg(float z1, float z2, float c1, float s1, float c2, float s2, float c3, float s3) {
    fq::regression_segments r;
    r.z1 = z1;
    r.z2 = z2;
    r.c[1] = c1;
    r.s[1] = s1;
    r.c[2] = c2;
    r.s[2] = s2;
    r.c[3] = c3;
    r.s[3] = s3;
    return r;
}

fq::factor_at_altitude Constant(double f) {
    return [f](double) { return f; };
}

TEST(RefitRegressionSegments, HandCheckedRegions) {
    const fq::factor_at_altitude rising = [](double z) { return 1.0 + z / 1000.0; };
    const RegionCase cases[] = {
        // A continuous profile times 1.1 stays continuous: every line scaled.
        {"three segments joined", Seg(500, 1500, 0, 0.002f, 0, 0.002f, 1.5f, 0.001f), 2500, Constant(1.1), true,
         Seg(500, 1500, 0, 0.0022f, 0, 0.0022f, 1.65f, 0.0011f)},
        // Segment 1 flat is not re-fitted; segment 2 joins c1 = 1 at 500 to
        // the doubled segment 3 at 1500 (0.002 * 1500 + 1 = 4).
        {"flat segment 1 kept", Seg(500, 1500, 1, 0, 7, 7, 0.5f, 0.001f), 2500, Constant(2), true,
         Seg(500, 1500, 1, 0, -0.5f, 0.003f, 1, 0.002f)},
        // No room above z2: segment 3 stays; segment 2 joins 0.004 * 500 = 2
        // to 0.001 * 1500 + 1.5 = 3.
        {"segment 3 at the top kept", Seg(500, 1500, 0, 0.002f, 0, 0.002f, 1.5f, 0.001f), 1500, Constant(2), true,
         Seg(500, 1500, 0, 0.004f, 1.5f, 0.001f, 1.5f, 0.001f)},
        // Segment 2 over 0..800 becomes 2 + 0.002 z and meets the flat
        // segment 3 at (2 - c3) / -0.002.
        {"meeting point moves z2", Seg(0, 800, 1, 0, 2, 0, 5, 0), 2000, rising, true,
         Seg(0, 1500, 1, 0, 2, 0.002f, 5, 0)},
        {"meeting point below 0 keeps z2", Seg(0, 800, 1, 0, 2, 0, 0, 0), 2000, rising, true,
         Seg(0, 800, 1, 0, 2, 0.002f, 0, 0)},
        {"meeting point above the top keeps z2", Seg(0, 800, 1, 0, 2, 0, 8, 0), 2000, rising, true,
         Seg(0, 800, 1, 0, 2, 0.002f, 8, 0)},
        // z2 = 0 leaves segment 2 nothing to sample; segments 2 and 3 end
        // parallel, so z2 stays.
        {"z2 at 0 ends", Seg(0, 0, 1, 0.001f, 2, 0.002f, 5, 0.001f), 2000, Constant(2), true,
         Seg(0, 0, 1, 0.001f, 2, 0.002f, 10, 0.002f)},
        // z1 = z2 leaves no middle segment: it keeps its line.
        {"z1 equal to z2", Seg(500, 500, 1, 0.001f, 2, 0.002f, 3, 0.003f), 2500, Constant(2), true,
         Seg(500, 500, 2, 0.002f, 2, 0.002f, 6, 0.006f)},
        {"z2 below z1", Seg(800, 500, 1, 0.001f, 2, 0.002f, 3, 0.003f), 2500, Constant(2), true,
         Seg(800, 500, 2, 0.002f, 2, 0.002f, 6, 0.006f)},
        {"missing c1", Seg(500, 1500, -10000, 0.002f, 0, 0.002f, 1.5f, 0.001f), 2500, Constant(2), false,
         Seg(500, 1500, -10000, 0.002f, 0, 0.002f, 1.5f, 0.001f)},
    };
    for (const RegionCase& c : cases) {
        fq::regression_segments r = c.in;
        EXPECT_EQ(fq::RefitRegressionSegments(r, c.max_elevation, kN, c.factor), c.refitted) << c.what;
        EXPECT_FLOAT_EQ(r.z1, c.expected.z1) << c.what;
        EXPECT_NEAR(r.z2, c.expected.z2, 1e-3) << c.what;
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(r.c[k], c.expected.c[k], 2e-5) << c.what << " c" << k;
            EXPECT_NEAR(r.s[k], c.expected.s[k], 2e-8) << c.what << " s" << k;
        }
    }
}

TEST(RefitRegressionSegments, SamplesSegmentOneAndThreeThenJoinsThem) {
    // z1 = 500, z2 = 1500, top 2500: a factor rising by 0.0001 per metre
    // from 1 corrects c = 1, s = 0 to 1 + 0.0001 z below z1 and
    // 2 (1 + 0.0001 z) above z2, both exact (up to the 1e-9 slopes).
    std::vector<double> z;
    fq::regression_segments r = Seg(500, 1500, 1, 0.001f, 9, 9, 2, 0.0005f);
    r.s[1] = 1e-9f;  // in use, though nearly flat
    r.s[3] = 1e-9f;
    const bool refitted = fq::RefitRegressionSegments(r, 2500, kN, [&](double at) {
        z.push_back(at);
        return 1.0 + 0.0001 * at;
    });
    ASSERT_TRUE(refitted);
    std::vector<double> expected;
    for (int i = 0; i <= 10; ++i) expected.push_back(50.0 * i);
    for (int i = 0; i <= 10; ++i) expected.push_back(1500.0 + 100.0 * i);
    ASSERT_EQ(z.size(), expected.size());
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_DOUBLE_EQ(z[i], expected[i]) << i;
    EXPECT_NEAR(r.s[1], 0.0001, 1e-8);
    EXPECT_NEAR(r.c[1], 1.0, 1e-5);
    EXPECT_NEAR(r.s[3], 0.0002, 1e-8);
    EXPECT_NEAR(r.c[3], 2.0, 1e-4);
    // from 1.05 at 500 to 2.3 at 1500
    EXPECT_NEAR(r.s[2], 0.00125, 1e-7);
    EXPECT_NEAR(r.c[2], 0.425, 1e-4);
    EXPECT_FLOAT_EQ(r.z2, 1500.0f);
}

}  // namespace
