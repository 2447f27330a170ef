#include "soil/infiltration_excess_green_ampt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four layers of 0.25 m at θ 0.25 of θsat 0.45, the table 2 m down: the
// front may fill the top metre, S = (1 - 0.25/0.45) * 0.45 = 0.2, 200 mm.
// Units: P in mm per hour, a = 3.6e6 (m/s to mm per hour), so Ks_1 = 1e-6
// m/s gives K = 3.6 mm per hour; the suction 300 mm gives M = 60 mm.
struct GreenAmpt {
    std::vector<double> dz = std::vector<double>(5, 0.25);
    std::vector<double> sat = std::vector<double>(5, 0.45);
    std::vector<float> theta = std::vector<float>(5, 0.25f);
    std::vector<float> g = {500.0f, 499.75f, 499.5f, 499.25f, 499.0f};
    fq::green_ampt_input in;
    GreenAmpt() {
        in.a = 3.6e6;
        in.n = 4;
        in.dz = dz.data();
        in.theta_sat = sat.data();
        in.theta = theta.data();
        in.g = g.data();
        in.ks_top = 1e-6;
        in.suction = 300.0;
        in.groundwater_distance = -2.0f;
    }
};

TEST(InfiltrationExcessGreenAmpt, FollowsTheWettingFrontAfterPonding) {
    struct Case {
        const char* name;
        double P;
        float flag_before;
        double infiltration;  // mm
        float flag_after;
    } const cases[] = {
        // tp = (60/20) / (20/3.6 - 1) = 0.6585, Fp = 13.17 mm, K' = 1.229 mm:
        // I = K'/2 + sqrt(K'^2/4 + (Fp + 2M) K' + Fp^2).
        {"ponds after two thirds of the step", 20.0, 0.0f, 18.9871274, 1.0f},
        {"ponds early", 40.0, 0.0f, 22.1161803, 1.0f},
        // Ponded before: tp = 0, I = K/2 + sqrt(K^2/4 + 2 M K).
        {"ponded from before", 40.0, 1.0f, 22.6624064, 1.0f},
        {"ponded from before, less than it could take", 20.0, 1.0f, 20.0, 1.0f},
        // tp = 6 / (10/3.6 - 1) > 1: the surface never ponds.
        {"never ponds within the step", 10.0, 0.0f, 10.0, 0.0f},
        {"at most the conductivity", 3.0, 1.0f, 3.0, 0.0f},
    };
    for (const Case& k : cases) {
        GreenAmpt f;
        double P = k.P;
        float flag = k.flag_before;
        const fq::green_ampt_result r = fq::InfiltrationExcessGreenAmpt(f.in, P, flag);
        EXPECT_NEAR(P, k.infiltration, 1e-4) << k.name;
        EXPECT_NEAR(r.excess, k.P - k.infiltration, 1e-4) << k.name;
        EXPECT_EQ(flag, k.flag_after) << k.name;
        EXPECT_EQ(r.depth, 1.0) << k.name;
    }
}

TEST(InfiltrationExcessGreenAmpt, AFullColumnTakesOnlyWhatItHasRoomFor) {
    GreenAmpt f;
    f.theta.assign(5, 0.4491f);  // S_mm = (1 - 0.4491/0.45) * 450 = 0.9 mm
    double P = 3.0;
    float flag = 0.0f;
    const fq::green_ampt_result r = fq::InfiltrationExcessGreenAmpt(f.in, P, flag);
    EXPECT_NEAR(P, 0.9, 1e-4);
    EXPECT_NEAR(r.excess, 2.1, 1e-4);
    EXPECT_EQ(flag, 1.0f);

    // The table at the surface leaves no room at all.
    GreenAmpt wet;
    wet.in.groundwater_distance = 0.0f;
    P = 3.0;
    flag = 0.0f;
    EXPECT_EQ(fq::InfiltrationExcessGreenAmpt(wet.in, P, flag).excess, 3.0);
    EXPECT_EQ(P, 0.0);
}

TEST(InfiltrationExcessGreenAmpt, AClayLayerBoundsTheDepthTheFrontFills) {
    struct Case {
        int clay_layer;
        float distance;
        double depth;
    } const cases[] = {
        {3, -2.0f, 0.5},   // the clay layer's top
        {1, -2.0f, 0.26},  // at the surface: just below the first layer
        {0, -0.3f, 0.3},   // no clay layer: the table
    };
    for (const Case& k : cases) {
        GreenAmpt f;
        f.in.clay = true;
        f.in.clay_layer = k.clay_layer;
        f.in.groundwater_distance = k.distance;
        double P = 20.0;
        float flag = 0.0f;
        EXPECT_NEAR(fq::InfiltrationExcessGreenAmpt(f.in, P, flag).depth, k.depth, 1e-6) << k.clay_layer;
    }
}

}  // namespace
