#include "soil/soil_profile_start.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/soil_class.h"
#include "soil/flow_time_interval.h"
#include "soil/soil_moisture_range.h"
#include "soil_fixture.h"

namespace {

// n layers of dz m: theta_sat 0.45, theta_res 0.05, alpha 2 /m, n 1.5.
soil_class Layers(int n, double dz) { return fqtest::VanGenuchtenSoil(n, dz); }

struct Column {
    std::vector<float> g, theta, h;
    fq::soil_profile_state st;
    explicit Column(int n) : g(n + 1), theta(n + 1), h(n + 1) {
        st.geodetic = g.data();
        st.theta = theta.data();
        st.hydraulic = h.data();
    }
};

fq::soil_profile_input Input(const soil_class& s, double ini_gw_level) {
    fq::soil_profile_input in;
    in.soil = &s;
    in.layers = s.layer_count;
    in.surface = 500.0f;
    in.ini_gw_level = ini_gw_level;
    return in;
}

constexpr float kSat = 0.45f;

TEST(SoilProfileStart, HalfTheLayersUnsaturatedInEquilibriumAboveTheTable) {
    const soil_class s = Layers(10, 0.1);
    Column col(10);
    fq::StartSoilProfile(Input(s, 2.0), col.st);
    // i = floor(9 / 2) + 1 = 5.
    for (int k = 0; k <= 10; ++k) EXPECT_FLOAT_EQ(col.g[k], 500.0f - 0.1f * k) << k;
    EXPECT_FLOAT_EQ(col.theta[0], kSat);
    for (int k = 6; k <= 10; ++k) EXPECT_EQ(col.theta[k], kSat) << k;
    for (int k = 1; k <= 5; ++k) {
        // Suction = height above the centre of layer 6.
        // (float elevations near 500 m carry about 3e-5 m)
        EXPECT_NEAR(col.theta[k], s.ThetaFromSuction(k, 0.1 * (6 - k)), 2e-5) << k;
        EXPECT_LT(col.theta[k], 0.9995f * kSat) << k;
    }
    EXPECT_EQ(col.st.groundwater_level, 6.0f);
    EXPECT_FLOAT_EQ(col.st.groundwater_distance, col.g[5] - col.g[0]);
    EXPECT_NEAR(col.st.groundwater_distance, -0.5f, 1e-4);
    EXPECT_EQ(col.st.theta_in_gw_level, col.theta[5]);
    EXPECT_FLOAT_EQ(col.h[0], 500.0f);
    for (int k = 1; k <= 10; ++k)
        EXPECT_FLOAT_EQ(col.h[k], (col.g[k - 1] + col.g[k]) / 2.0f -
                                      static_cast<float>(s.SuctionFromTheta(k, col.theta[k])))
            << k;
}

TEST(SoilProfileStart, ReadTableShallowerThanTheFirstLayerSaturatesTheColumnAndStays) {
    const soil_class s = Layers(4, 0.25);
    Column col(4);
    fq::soil_profile_input in = Input(s, 0.0);  // not used with a read table
    in.distance_read = true;
    in.read_distance = -0.1f;
    fq::StartSoilProfile(in, col.st);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(col.theta[k], kSat) << k;
    EXPECT_EQ(col.st.groundwater_distance, -0.1f);
    EXPECT_EQ(col.st.groundwater_level, 1.0f);
    EXPECT_EQ(col.st.theta_in_gw_level, kSat);  // level 0
}

TEST(SoilProfileStart, UnsaturatedLayerCountIsLimitedToTheProfile) {
    const soil_class s = Layers(4, 0.25);
    const float g[] = {500.0f, 499.75f, 499.5f, 499.25f, 499.0f};
    struct Case {
        bool read;
        float distance;
        double ini;
        int i;
    };
    const Case cases[] = {
        {false, 0, 1.0, 4},    // floor(3 / 1) + 1 = 4: every layer
        {false, 0, 0.5, 4},    // 7 limited to n
        {false, 0, 3.0, 2},    // floor(1) + 1
        {false, 0, 100.0, 1},  // at least one unsaturated layer
        {true, -0.25f, 0, 0},  // at the bottom of layer 1: not below it
        {true, -0.3f, 0, 1},
        {true, -0.75f, 0, 2},
        {true, -7.0f, 0, 4},   // below the profile
    };
    for (const Case& c : cases) {
        fq::soil_profile_input in = Input(s, c.ini);
        in.distance_read = c.read;
        in.read_distance = c.distance;
        EXPECT_EQ(fq::UnsaturatedLayerCount(in, g), c.i) << c.ini << " " << c.distance;
    }
}

TEST(SoilProfileStart, AllLayersUnsaturatedTakeTheProfileBottomAsReference) {
    const soil_class s = Layers(4, 0.25);
    Column col(4);
    fq::StartSoilProfile(Input(s, 1.0), col.st);
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(col.theta[k], s.ThetaFromSuction(k, 0.125 + 0.25 * (4 - k)), 2e-5) << k;
}

TEST(SoilProfileStart, WithoutSaturatedLayersAboveTheLastTheTableLiesInTheLowestUnsaturatedLayer) {
    // i = floor(9 / 1.125) + 1 = 9: only layer 10 is saturated, which the
    // search from layer 9 upward never meets.
    const soil_class s = Layers(10, 0.1);
    Column col(10);
    fq::StartSoilProfile(Input(s, 1.125), col.st);
    ASSERT_EQ(col.theta[10], kSat);
    ASSERT_LT(col.theta[9], 0.9995f * kSat);
    EXPECT_EQ(col.st.groundwater_level, 9.0f);
    // Layer 9 holds the content of suction dz: the table is its bottom, the
    // top of the saturated layer 10.
    EXPECT_FLOAT_EQ(col.st.groundwater_distance, col.g[9] - col.g[0]);
    EXPECT_NEAR(col.st.theta_in_gw_level, s.ThetaFromSuction(9, 0.1), 2e-5);

    // A fully saturated column the search misses (one layer) has level 1
    // and the table at the surface.
    const soil_class one = Layers(1, 0.5);
    Column single(1);
    fq::soil_profile_input in = Input(one, 1.0);
    in.distance_read = true;
    in.read_distance = -0.2f;
    fq::StartSoilProfile(in, single.st);
    EXPECT_EQ(single.st.groundwater_level, 1.0f);
    EXPECT_EQ(single.st.groundwater_distance, -0.2f);  // read, kept
}

TEST(SoilMoistureInDepthRange, OverlapOfTheLayersWithTheInterval) {
    // Layers of 0.2, 0.3 and 0.5 m at theta 0.1, 0.2, 0.3 of theta_sat 0.4.
    const double dz[] = {0, 0.2, 0.3, 0.5};
    const double ts[] = {0, 0.4, 0.4, 0.4};
    const float theta[] = {0.4f, 0.1f, 0.2f, 0.3f};
    const fq::moisture_column col{dz, ts, theta, 3, -9999.0f};
    struct Case {
        float top, bottom;
        int mode;
        double expected;
    };
    const Case cases[] = {
        {0.0f, 9999.0f, 1, 0.02 + 0.06 + 0.15},             // the whole profile [m]
        {0.0f, 9999.0f, 2, (0.25 * 0.2 + 0.5 * 0.3 + 0.75 * 0.5) / 1.0},
        {0.0f, 0.5f, 2, (0.25 * 0.2 + 0.5 * 0.3) / 0.5},    // root zone of two layers
        {0.1f, 0.3f, 1, 0.1 * 0.1 + 0.2 * 0.1},             // across a boundary
        {0.25f, 0.4f, 1, 0.5},                              // inside layer 2: θ/θsat in every mode
        {0.0f, 0.0f, 2, -9999.0},
        {-0.001f, 0.5f, 2, -9999.0},
        {0.5f, 0.5f, 1, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fq::SoilMoistureInDepthRange(c.top, c.bottom, col, c.mode), c.expected, 1e-6)
            << c.top << " " << c.bottom << " " << c.mode;
}

TEST(SoilMoistureInDepthRange, RootZoneAndProfileInOneWalkEqualTheTwoRanges) {
    const double dz[] = {0, 0.2, 0.3, 0.5};
    const double ts[] = {0, 0.4, 0.45, 0.5};
    const float theta[] = {0.4f, 0.1f, 0.2f, 0.3f};
    for (const double profile : {-1.0, 1.0}) {
        const fq::moisture_column col{dz, ts, theta, 3, -9999.0f, profile};
        // No roots, inside layer 1, on a boundary, across layers, below the profile,
        // below the whole profile's range.
        for (const float root : {0.0f, -0.1f, 0.1f, 0.2f, 0.5f, 0.7f, 1.0f, 2.0f, 1e5f}) {
            const fq::root_zone_moisture m = fq::RootZoneAndProfileMoisture(root, col);
            EXPECT_EQ(m.relative, fq::SoilMoistureInDepthRange(0.0f, root, col, 2)) << root << " " << profile;
            EXPECT_EQ(m.water, fq::SoilMoistureInDepthRange(0.0f, 9999.0f, col, 1)) << root << " " << profile;
        }
    }
}

TEST(FlowTimeInterval, SecondsBecomeStepsWithEveryTravelTimeArrivingInOne) {
    const struct {
        float seconds;
        int interval;
    } cases[] = {{90, 1}, {3600, 1}, {3601, 2}, {7200, 2}, {0, 1}, {-9999, 1}, {3e38f, 1 << 24}};
    for (const auto& c : cases) EXPECT_EQ(fq::FlowTimeInterval(c.seconds, 60.0f), c.interval) << c.seconds;
}

}  // namespace
