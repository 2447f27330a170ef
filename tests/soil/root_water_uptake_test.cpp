#include "soil/root_water_uptake.h"

#include <gtest/gtest.h>

#include "column_fixture.h"

namespace {

using fqtest::column_fixture;

fq::uptake_parameters Demand(double transpiration, double evaporation = 0.0) {
    fq::uptake_parameters p;
    p.root_dist = 0.0;
    p.h_redu_dry = 10.0;
    p.t_redu_wet = 0.95;
    p.limit_redu_wet = 0.5;
    p.coverage = 1.0;
    p.transpiration = transpiration;
    p.evaporation = evaporation;
    return p;
}

TEST(RootWaterUptake, RootLayersAndTheirShares) {
    column_fixture f(4, 0.25);
    f.Theta({0.3, 0.3, 0.3, 0.3});
    // A root depth above the first layer's bottom is raised to it.
    double R = 0.1;
    EXPECT_LE(fq::RootWaterUptake(f.c, f.s, Demand(1e-7), R), 2);  // layer 2 at most the tip's 1e-5 m
    EXPECT_EQ(R, 0.25);
    EXPECT_NEAR(f.c.root_fraction[1], 1.0, 1e-6);
    EXPECT_NEAR(f.c.uptake_per_layer[1], 1e-7, 1e-13);

    // Roots ending exactly at the bottom of layer 2 fill layers 1 and 2;
    // the tip 1e-5 m deeper gives layer 3 no share. With a uniform shape
    // the weights are (d/R)(1 - z/R): 0.375 and 0.125.
    column_fixture g(4, 0.25);
    g.Theta({0.3, 0.3, 0.3, 0.3});
    R = 0.5;
    const int r = fq::RootWaterUptake(g.c, g.s, Demand(1e-7), R);
    EXPECT_LE(r, 3);
    EXPECT_NEAR(g.c.root_fraction[1], 0.5, 1e-6);
    EXPECT_NEAR(g.c.root_fraction[2], 0.5, 1e-6);
    EXPECT_NEAR(g.c.root_density[1], 0.75, 1e-5);
    EXPECT_NEAR(g.c.root_density[2], 0.25, 1e-5);
    if (r == 3) {
        EXPECT_NEAR(g.c.root_density[3], 0.0, 1e-9);
    }
    EXPECT_NEAR(g.c.uptake_per_layer[1] + g.c.uptake_per_layer[2] + g.c.uptake_per_layer[3], 1e-7, 1e-13);
    EXPECT_NEAR(g.c.uptake_sum_per_layer[1], g.c.uptake_per_layer[1], 1e-20);

    // Roots below the profile end in layer n.
    R = 3.0;
    EXPECT_EQ(fq::RootWaterUptake(g.c, g.s, Demand(1e-7), R), 4);
}

TEST(RootWaterUptake, DryStressCutsAndPassesTheShareOnAtMostTwiceTheNextLayers) {
    const double theta_res = 0.05, theta_sat = 0.45;
    struct Case {
        const char* name;
        double theta1;
        float G;
        double h_redu_dry;
        double density1, density2, lost;
    };
    column_fixture probe(4, 0.25);
    // A threshold suction beyond the driest point of the table: θdry is
    // (2 θres + θsat) / 3.
    const double far = 1e6;
    ASSERT_LE(probe.soil.ThetaFromSuction(1, far), theta_res + 1e-12);
    const double dry = (2.0 * theta_res + theta_sat) / 3.0;
    const double f_dry = (0.07 - theta_res) / (dry - theta_res);  // at θ = 0.07
    const double f_mild = (0.17 - theta_res) / (dry - theta_res);
    const Case cases[] = {
        // Shares 0.75 and 0.25 of roots down to 0.5 m.
        {"cut beyond twice the next share", 0.07, 4.0f, far, 0.75 * f_dry, 0.75,
         0.75 * (1 - f_dry) - 0.5},
        {"cut within twice the next share", 0.17, 4.0f, far, 0.75 * f_mild, 0.25 + 0.75 * (1 - f_mild), 0.0},
        {"at the groundwater layer the cut is lost", 0.07, 1.0f, far, 0.75 * f_dry, 0.25, 0.75 * (1 - f_dry)},
    };
    for (const Case& c : cases) {
        column_fixture f(4, 0.25);
        f.Theta({c.theta1, 0.3, 0.3, 0.3});
        f.c.groundwater_level = c.G;
        fq::uptake_parameters p = Demand(1e-7, 1e-6);
        p.h_redu_dry = c.h_redu_dry;
        double R = 0.5;
        fq::RootWaterUptake(f.c, f.s, p, R);
        EXPECT_NEAR(f.c.root_density[1], c.density1, 1e-5) << c.name;
        EXPECT_NEAR(f.c.root_density[2], c.density2, 1e-5) << c.name;
        // What the roots cannot take is offered to the soil, scaled by the
        // dryness of layer 1, within the evaporation demand.
        const double d = (theta_sat - c.theta1) / theta_sat;
        const double E = std::min((1e-7 * c.lost + 1e-6) * (1.0 - d * d), 1e-6);
        EXPECT_NEAR(f.c.evaporation_per_layer[1], E, 1e-11) << c.name;
        EXPECT_NEAR(f.c.uptake_sum_per_layer[0], E, 1e-11) << c.name;
    }
    // The offered share never exceeds the evaporation demand.
    column_fixture f(4, 0.25);
    f.Theta({0.1, 0.3, 0.3, 0.3});
    fq::uptake_parameters p = Demand(1e-6, 1e-8);
    p.h_redu_dry = far;
    double R = 0.25;
    fq::RootWaterUptake(f.c, f.s, p, R);
    EXPECT_EQ(f.c.evaporation_per_layer[1], 1e-8);
}

TEST(WithdrawUptake, RootsBelowTheTableDrawOnTheSaturatedLayersDownToTheirTarget) {
    struct Case {
        const char* name;
        std::vector<double> theta;
        float G;
    };
    const Case cases[] = {
        {"all above the table", {0.3, 0.3, 0.3, 0.45}, 4.0f},
        {"root layers 2..4 from a saturated layer 1", {0.45, 0.45, 0.45, 0.45}, 1.0f},
        {"the groundwater layer runs down to its target", {0.3, 0.2, 0.45, 0.45}, 2.0f},
    };
    for (const Case& c : cases) {
        column_fixture f(4, 0.25);
        f.Theta(c.theta);
        f.c.groundwater_level = c.G;
        f.c.dt = 3600.0;
        double R = 1.0;
        const int r = fq::RootWaterUptake(f.c, f.s, Demand(2e-6), R);
        const double before = f.Storage();
        const double taken = fq::WithdrawUptake(f.c, f.s, r);
        EXPECT_NEAR(f.Storage() - before, -taken * 3600.0 * 1000.0, 1e-9) << c.name;
        EXPECT_GT(taken, 0.0) << c.name;
        EXPECT_LE(taken, 2e-6 + 1e-18) << c.name;
        // Below the table no layer falls under θ(l, s + ψm).
        const int G = static_cast<int>(c.G);
        for (int l = G + 1; l <= 4; ++l)
            EXPECT_GE(f.c.theta[l], std::min(c.theta[l - 1], f.soil.ThetaFromSuction(l, 0.25)) - 1e-12) << c.name;
    }
}

// Uptake of 1e-7 m/s from each of four 0.25 m layers over an hour lowers
// a layer by 0.00144. Layers at or above the groundwater layer give their
// own; the roots below draw on the groundwater layer itself, which is wet
// enough to give all of it.
TEST(WithdrawUptake, RootsBelowTheTableDrawOnTheGroundwaterLayer) {
    const double d = 3600.0 * 1e-7 / 0.25;
    const struct {
        float G;
        std::vector<double> theta, after;
    } cases[] = {
        {2.0f, {0.3, 0.45, 0.45, 0.45}, {0.3 - d, 0.45 - 3 * d, 0.45, 0.45}},
        {3.0f, {0.3, 0.3, 0.45, 0.45}, {0.3 - d, 0.3 - d, 0.45 - 2 * d, 0.45}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "G " << k.G);
        column_fixture f(4, 0.25);
        f.Theta(k.theta);
        f.c.groundwater_level = k.G;
        f.c.psi_mean = 0.0;
        const int G = static_cast<int>(k.G);
        ASSERT_LT(f.soil.ThetaFromSuction(G, 0.25), k.after[static_cast<std::size_t>(G - 1)]);
        for (int l = 1; l <= 4; ++l) f.c.uptake_per_layer[l] = 1e-7;
        EXPECT_NEAR(fq::WithdrawUptake(f.c, f.s, 4), 4e-7, 1e-18);
        for (int l = 1; l <= 4; ++l) EXPECT_NEAR(f.c.theta[l], k.after[static_cast<std::size_t>(l - 1)], 1e-12) << l;
        EXPECT_NEAR(f.c.uptake_per_layer[G], (5 - G) * 1e-7, 1e-18);
    }
}

}  // namespace
