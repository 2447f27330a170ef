/*
 * Compares the flow from one cell in one direction, and the roughness coefficients behind it, with
 * values worked out by hand. Most flow cases start from the input that Sheet builds and change a
 * few fields, so the expected depth, velocity and flux follow from a closed formula. The outflow
 * limit is checked on a bare array of eight direction fluxes. The roughness cases call
 * CalcRoughness directly, around its limits and fallbacks.
 */
#include "lateral/surface_flow_velocity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lateral/roughness_laws.h"

namespace {

// With kOtherCultivation the coefficient is K_ST whatever the velocity and depth are, which is
// what makes a closed formula for the normal depth possible.
fq::roughness_params Strickler(double k) {
    fq::roughness_params p;
    p.cultivation = fq::kOtherCultivation;
    p.K_ST = k;
    return p;
}

// q = 0.001 m2/s on a 10 m wide cell: 0.36 m spread over one hour.
fq::direction_flow_input Sheet(const fq::roughness_params& p, double slope = 0.01) {
    fq::direction_flow_input in;
    in.L = 10.0;
    in.depth = 0.36;
    in.step_seconds = 3600.0;
    in.weight = 1.0;
    in.slope = slope;
    // The error bound lies far below the tolerances of the tests, so what is left of the iteration
    // cannot decide a comparison.
    in.velocity_max_error = 1e-9;
    in.velocity_max_steps = 200;
    // Only the address is kept: p must outlive the returned input, so pass a named object and not
    // a temporary.
    in.roughness = &p;
    return in;
}

TEST(SurfaceFlowVelocity, ManningNormalDepth) {
    const fq::roughness_params p = Strickler(20.0);
    const fq::direction_flow f = fq::DirectionFlow(Sheet(p));
    // h = (q / (k sqrt S))^0.6, v = q / h.
    EXPECT_NEAR(f.h, 0.010456, 2e-6);
    // With k sqrt S = 20 * 0.1 = 2, h is 0.0005^0.6 = 0.010456 and v is 0.001 / 0.010456 = 0.0956;
    // the flux is q times the 10 m width.
    EXPECT_NEAR(f.v, 0.0956, 1e-4);
    EXPECT_NEAR(f.flux, 0.01, 1e-6);
    EXPECT_DOUBLE_EQ(f.m, 1.0);
    // The shear stress (about 1.03 N/m2) exceeds 0.9, but a factor of 1 or
    // less keeps sheet flow.
    EXPECT_GT(9815.0 * f.h * 0.01, 0.9);
}

TEST(SurfaceFlowVelocity, RillsCarryTheFlowDeeperAndFasterAboveTheCriticalShear) {
    const fq::roughness_params p = Strickler(20.0);
    fq::direction_flow_input in = Sheet(p);
    in.concentration_factor = 3.0;
    const fq::direction_flow rill = fq::DirectionFlow(in);
    EXPECT_DOUBLE_EQ(rill.m, 3.0);
    // The rills take the same discharge: h = (m q / (k sqrt S))^0.6.
    EXPECT_NEAR(rill.h, std::pow(3.0 * 0.001 / 2.0, 0.6), 1e-5);
    EXPECT_NEAR(rill.flux, 0.01, 1e-6);
    // The sheet depth gives a shear of about 1.03, below 1.1, while the rill depth of 0.0202 m
    // would give about 1.98. An m of 1 therefore needs the comparison to use the sheet depth.
    in.critical_shear = 1.1;
    EXPECT_DOUBLE_EQ(fq::DirectionFlow(in).m, 1.0);
}

TEST(SurfaceFlowVelocity, NoFlowWithoutWaterWeightSlopeOrIterations) {
    const fq::roughness_params p = Strickler(20.0);
    struct {
        double depth, weight, slope;
        int steps;
    } cases[] = {{0.0, 1.0, 0.01, 200}, {0.36, 0.0, 0.01, 200}, {0.36, 1.0, -0.01, 200}, {0.36, 1.0, 0.01, 0},
                 {1e-5, 1.0, 0.01, 200}};
    // The last case has water, weight, slope and steps, yet a film of 0.01 mm still has to give
    // exactly zero.
    for (const auto& k : cases) {
        fq::direction_flow_input in = Sheet(p, k.slope);
        in.depth = k.depth;
        in.weight = k.weight;
        in.velocity_max_steps = k.steps;
        const fq::direction_flow f = fq::DirectionFlow(in);
        EXPECT_EQ(f.v, 0.0);
        EXPECT_EQ(f.flux, 0.0);
    }
}

TEST(SurfaceFlowVelocity, AShallowCellGivesAtMostItsWater) {
    // A steep thin film: the normal depth would exceed the water present.
    const fq::roughness_params p = Strickler(2.0);
    // Here q is 0.001 * 10 / 1 = 0.01 m2/s and k sqrt S is 0.02, so the normal depth would be
    // 0.5^0.6 = 0.66 m against 0.001 m of water.
    fq::direction_flow_input in = Sheet(p, 1e-4);
    in.depth = 0.001;
    in.step_seconds = 1.0;
    const fq::direction_flow f = fq::DirectionFlow(in);
    EXPECT_DOUBLE_EQ(f.h, 0.001);
    EXPECT_NEAR(f.v, 2.0 * std::pow(0.001, 0.66667) * 0.01, 1e-9);
    double flux[9] = {0, 0.3, 0.1, 0, 0, 0, 0, 0, -1.0};
    const double sum = fq::LimitOutflow(flux, 10.0, 0.001, 1.0);  // 0.1 m3 per second at most
    EXPECT_NEAR(sum, -0.6, 1e-12);
    // Without the inflow the outflows add up to 0.4, above the 0.1 available. The return value is
    // the sum before limiting; the fluxes shrink in proportion to 0.075 and 0.025.
    flux[8] = 0.0;
    const double positive = fq::LimitOutflow(flux, 10.0, 0.001, 1.0);
    EXPECT_NEAR(positive, 0.4, 1e-12);
    EXPECT_NEAR(flux[1] + flux[2], 0.1, 1e-12);
    EXPECT_NEAR(flux[1] / flux[2], 3.0, 1e-9);
}

fq::roughness_params Crop() {
    fq::roughness_params p;
    p.cultivation = fq::kNonconserving;
    p.K_ST = 10.0;
    p.C_WR = 1.2;
    p.crop_dist_x = 0.15;
    p.crop_dist_y = 0.5;
    p.stem_diameter = 0.005;
    p.anl_max_error = 1e-6;
    p.anl_max_steps = 50;
    return p;
}

TEST(RoughnessLaws, StemsSlowTheFlowAndDegenerateInputsAreGuarded) {
    const fq::roughness_params crop = Crop();
    const double k = fq::CalcRoughness(crop, 0.05, 0.01, 0.1);
    EXPECT_GT(k, 0.0);
    EXPECT_LT(k, crop.K_ST);
    struct {
        double v, h, sd, x, y, min_depth, expected;
    } cases[] = {
        {0.05, 0.0, 0.005, 0.15, 0.5, 0.0, 0.001},   // no depth
        {0.05, 0.01, 0.0005, 0.15, 0.5, 0.0, 10.0},  // stems too thin
        {0.05, 0.01, 0.005, 0.15, 0.5, 0.02, 10.0},  // below the crop depth
        {0.0, 0.01, 0.005, 0.15, 0.5, 0.0, 10.0},    // no velocity
        {0.05, 0.01, 0.005, 0.0, 0.5, 0.0, 10.0},    // no stem distance
        {0.05, 0.01, 0.005, 0.15, 0.0, 0.0, 10.0},
    };
    // Zero depth gives the small value 0.001; the other degenerate inputs fall back to K_ST, 10.
    for (const auto& c : cases) {
        fq::roughness_params p = crop;
        p.stem_diameter = c.sd;
        p.crop_dist_x = c.x;
        p.crop_dist_y = c.y;
        p.min_crop_depth = c.min_depth;
        const double r = fq::CalcRoughness(p, c.v, c.h, 0.1);
        EXPECT_NEAR(r, c.expected, 1e-3) << c.v << " " << c.h << " " << c.sd;
    }
}

TEST(RoughnessLaws, ConservingCultivationFollowsItsPowerLawOfReynolds) {
    fq::roughness_params p;
    p.cultivation = fq::kConserving;
    p.K_ST = 15.0;
    p.residue_coverage = 0.3;
    const double c1[3] = {0.5, 0.2, 0.4}, c2[3] = {2.0, 0.1, 0.25};
    for (int i = 0; i < 3; ++i) {
        p.coeff1[i] = c1[i];
        p.coeff2[i] = c2[i];
    }
    // Re is 4 v h / 1e-6, and the coverage enters in percent, 30. The laminar case reads coeff1,
    // the turbulent one coeff2.
    const double laminar = fq::CalcRoughness(p, 0.01, 0.001, 0.1);  // Re 40
    EXPECT_NEAR(laminar, std::pow(40.0, 0.4) / (0.5 * std::pow(30.0, 0.2)), 1e-9);
    const double turbulent = fq::CalcRoughness(p, 0.5, 0.01, 0.1);  // Re 20000
    EXPECT_NEAR(turbulent, std::pow(20000.0, 0.25) / (2.0 * std::pow(30.0, 0.1)), 1e-9);
    EXPECT_EQ(fq::CalcRoughness(p, 0.0, 0.001, 0.1), 0.0);
    p.residue_coverage = 0.0;
    EXPECT_EQ(fq::CalcRoughness(p, 0.01, 0.001, 0.1), 15.0);
    EXPECT_EQ(fq::CalcRoughness(Strickler(7.0), 0.0, 0.0, 0.0), 7.0);
}

}  // namespace
