/*
 * Checks the water retention and conductivity tables that soil_class builds for each layer, 30
 * points counted from 1, wet to dry. One test compares the table points with the closed formulas;
 * the others check the three look-ups at fixed values and against plain linear scans. The scans
 * read the tables of the same object as the look-up under test, so they prove the search and the
 * interpolation but not the table values. Soils come from a parsed text block or from fields set
 * by hand, which need BuildVanGenuchtenTables before a look-up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "control/soil_class.h"
#include "control/van_genuchten.h"

namespace {

constexpr double kSat = 0.45, kRes = 0.05;

// A one-horizon soil type of two layers; the test's van Genuchten n and alpha.
soil_class BlockSoil(double n, double alpha, const std::string& extra = "") {
    std::ostringstream log;
    soil_class s;
    std::ostringstream block;
    // The stream prints six significant digits, so the constants must stay short decimals: the
    // tests compare parsed values such as theta[30] with kRes exactly.
    block << "7 loam { method = MultipleHorizons; layers = 2; ksat = 1e-5; theta_sat = " << kSat
          << "; theta_res = " << kRes << "; alpha = " << alpha << "; Par_n = " << n << "; thickness = 0.1; "
          << extra << "}\n";
    s.ParseBlock(log, block.str(), "MultipleHorizons");
    return s;
}

// The look-ups as their rule states them: the first enclosing interval in
// point order.
double ScanSuction(const soil_class& s, int l, double theta) {
    const auto& t = s.retention_table[l];
    const auto& psi = s.retention_suction[l];
    if (theta <= t[30]) return psi[30];
    // The strict lower bound skips intervals with equal ends, so the division by t[i] - t[i + 1]
    // cannot meet zero.
    for (int i = 1; i <= 29; ++i)
        if (t[i] >= theta && theta > t[i + 1]) {
            const double w = (theta - t[i + 1]) / (t[i] - t[i + 1]);
            return w * psi[i] + (1 - w) * psi[i + 1];
        }
    // Reached for contents above the wettest point, and for NaN, which fails every comparison.
    return 0.0;
}

double ScanConductivity(const soil_class& s, int l, double theta) {
    const auto& t = s.conductivity_theta[l];
    const auto& k = s.conductivity_table[l];
    if (theta <= t[30]) return k[30];
    for (int i = 1; i <= 29; ++i)
        if (t[i] >= theta && theta > t[i + 1]) {
            const double w = (theta - t[i + 1]) / (t[i] - t[i + 1]);
            return w * k[i] + (1 - w) * k[i + 1];
        }
    return 1.0;
}

double ScanTheta(const soil_class& s, int l, double suction) {
    const auto& t = s.retention_table[l];
    const auto& psi = s.retention_suction[l];
    // Suction rises with the point number while content falls, so here each interval includes its
    // wet end and excludes its dry one.
    if (suction >= psi[30]) return t[30];
    for (int i = 1; i <= 29; ++i)
        if (psi[i] <= suction && suction < psi[i + 1]) {
            if (psi[i + 1] - psi[i] < 0.001) return t[i];
            const double e = (suction - psi[i]) / (psi[i + 1] - psi[i]);
            return e * t[i + 1] + (1 - e) * t[i];
        }
    // Negative suctions and NaN end here and count as saturated.
    return t[1];
}

TEST(VanGenuchten, TablePointsFollowTheClosedForms) {
    const soil_class s = BlockSoil(2.0, 10.0);
    ASSERT_EQ(s.retention_points, 30);
    for (int l = 0; l <= 2; ++l) {
        const auto& theta = s.retention_table[l];
        const auto& kr = s.conductivity_table[l];
        EXPECT_EQ(s.retention_suction[l][1], 0.0);
        EXPECT_EQ(s.retention_suction[l][12], 0.1);
        EXPECT_EQ(s.retention_suction[l][30], 150.0);
        // Point 1 saturated with full conductivity, point 30 residual and dry.
        EXPECT_NEAR(theta[1], kSat, 1e-15);
        EXPECT_EQ(kr[1], 1.0);
        EXPECT_EQ(theta[30], kRes);
        EXPECT_EQ(kr[30], 0.0);
        EXPECT_EQ(s.conductivity_theta[l][30], kRes);
        // Point 30 is left out because it is set to the residual content: at 150 m the formula
        // would give Se = 1/1500 and a content of about 0.05027, not 0.05.
        for (int i = 1; i < 30; ++i) {
            const double h = fq::kTableSuctions[i];
            // For n = 2 the exponent m is 1 - 1/2 = 0.5, hence the power -0.5 and the square roots
            // in the conductivity below. The block gives no Par_tau, and sqrt(se) expects the
            // value 0.5 for it.
            const double se = std::pow(1.0 + std::pow(10.0 * h, 2.0), -0.5);
            EXPECT_NEAR(theta[i], kRes + (kSat - kRes) * se, 1e-14) << i;
            EXPECT_NEAR(kr[i], std::sqrt(se) * std::pow(1.0 - std::sqrt(1.0 - se * se), 2.0), 1e-14) << i;
            EXPECT_EQ(s.conductivity_theta[l][i], theta[i]);
        }
    }
    // At 0.1 m, alpha h = 1: Se = 2^-0.5 and Kr = 2^-0.25 (1 - 2^-0.5)^2.
    const double se = std::pow(2.0, -0.5);
    EXPECT_NEAR(s.retention_table[1][12], kRes + (kSat - kRes) * se, 1e-15);
    EXPECT_NEAR(s.conductivity_table[1][12], std::pow(2.0, -0.25) * std::pow(1.0 - se, 2.0), 1e-15);
    // Tortuosity enters as Se^tau.
    const soil_class t = BlockSoil(2.0, 10.0, "Par_tau = 1;");
    EXPECT_NEAR(t.conductivity_table[1][12], se * std::pow(1.0 - se, 2.0), 1e-15);
}

TEST(VanGenuchten, LookUpsAtAndBetweenPointsAndAtTheEnds) {
    const soil_class s = BlockSoil(2.0, 10.0);
    const auto& theta = s.retention_table[1];
    const auto& kr = s.conductivity_table[1];
    // At a point and at the ends.
    EXPECT_DOUBLE_EQ(s.SuctionFromTheta(1, theta[12]), 0.1);
    EXPECT_EQ(s.SuctionFromTheta(1, kRes), 150.0);
    EXPECT_EQ(s.SuctionFromTheta(1, kRes - 0.01), 150.0);
    EXPECT_EQ(s.SuctionFromTheta(1, theta[1]), 0.0);
    EXPECT_EQ(s.SuctionFromTheta(1, kSat + 0.1), 0.0);
    EXPECT_DOUBLE_EQ(s.ConductivityFromTheta(1, theta[12]), kr[12]);
    EXPECT_EQ(s.ConductivityFromTheta(1, kRes), 0.0);
    EXPECT_EQ(s.ConductivityFromTheta(1, kSat + 0.1), 1.0);
    EXPECT_EQ(s.ThetaFromSuction(1, 0.1), theta[12]);
    EXPECT_EQ(s.ThetaFromSuction(1, 150.0), kRes);
    EXPECT_EQ(s.ThetaFromSuction(1, 500.0), kRes);
    EXPECT_EQ(s.ThetaFromSuction(1, -1.0), theta[1]);
    // Half-way between points 12 (0.1 m) and 13 (0.15 m).
    const double mid = 0.5 * (theta[12] + theta[13]);
    EXPECT_NEAR(s.SuctionFromTheta(1, mid), 0.125, 1e-12);
    EXPECT_NEAR(s.ConductivityFromTheta(1, mid), 0.5 * (kr[12] + kr[13]), 1e-12);
    EXPECT_NEAR(s.ThetaFromSuction(1, 0.125), mid, 1e-12);
    // 1 m lies between 0.8 and 1.2 m; below 1 mm spacing there is no
    // interpolation: 0.0007 m gives the content at 0.0005 m.
    EXPECT_NEAR(s.ThetaFromSuction(1, 1.0), 0.5 * (theta[18] + theta[19]), 1e-12);
    EXPECT_EQ(s.ThetaFromSuction(1, 0.0007), theta[2]);
    EXPECT_EQ(s.ThetaFromSuction(1, 0.0003), theta[1]);
    // Suction and water content invert each other between points.
    for (double h : {0.003, 0.04, 0.5, 2.0, 10.0, 60.0})
        EXPECT_NEAR(s.SuctionFromTheta(1, s.ThetaFromSuction(1, h)), h, 1e-9 * h + 1e-12) << h;
}

TEST(VanGenuchten, BisectionGivesTheFirstMatchOfThePointOrder) {
    // A smooth table, one whose dry end runs flat into theta_res (equal
    // points), and one whose n below 1 makes it rise (the table reader
    // refuses such an n, so its layers are set here).
    soil_class rising;
    rising.layer_count = 2;
    // With n = 0.5, m = 1 - 1/0.5 = -1 and the closed form becomes Se = 1 + sqrt(alpha h), which
    // grows with suction. Each list takes three values, for index 0 and the two layers, and all
    // must be set before the tables are built.
    for (auto [list, v] : {std::pair{&rising.theta_sat, 0.4}, {&rising.theta_res, 0.1}, {&rising.alpha, 5.0},
                           {&rising.Par_n, 0.5}, {&rising.Par_m, 1.0 - 1.0 / 0.5}, {&rising.Par_tau, 0.5}})
        list->assign(3, v);
    for (int l = 0; l <= 2; ++l) rising.BuildVanGenuchtenTables(l);
    const soil_class tables[] = {BlockSoil(2.0, 10.0), BlockSoil(12.0, 50.0), rising};
    for (const soil_class& s : tables) {
        for (int i = 0; i <= 4000; ++i) {
            // Steps of 0.00015 from -0.05 to 0.55 pass both ends of the residual to saturated
            // range.
            const double theta = -0.05 + i * 0.6 / 4000;
            ASSERT_EQ(s.SuctionFromTheta(1, theta), ScanSuction(s, 1, theta)) << theta;
            ASSERT_EQ(s.ConductivityFromTheta(1, theta), ScanConductivity(s, 1, theta)) << theta;
        }
        // Here l counts table points, not layers; the layer stays 1. Exact point values show which
        // of two neighbouring intervals wins.
        for (int l = 1; l <= 30; ++l) {
            const double t = s.retention_table[1][l];
            ASSERT_EQ(s.SuctionFromTheta(1, t), ScanSuction(s, 1, t)) << l;
            ASSERT_EQ(s.ConductivityFromTheta(1, t), ScanConductivity(s, 1, t)) << l;
            const double h = fq::kTableSuctions[l];
            // The added 1e-6 gives point 1, whose suction is 0, a probe above itself.
            for (double x : {h, h * 0.999, h * 1.001 + 1e-6})
                ASSERT_EQ(s.ThetaFromSuction(1, x), ScanTheta(s, 1, x)) << x;
        }
        for (double x : {std::nan(""), -1e300, 1e300}) {
            EXPECT_EQ(s.ThetaFromSuction(1, x), ScanTheta(s, 1, x));
            // Only NaN or not is compared: the scan turns a NaN content into 0.0, so the look-up
            // must not return NaN either.
            EXPECT_EQ(std::isnan(s.SuctionFromTheta(1, x)), std::isnan(ScanSuction(s, 1, x)));
            if (!std::isnan(x)) {
                EXPECT_EQ(s.ConductivityFromTheta(1, x), ScanConductivity(s, 1, x));
            }
        }
    }
    // The flat dry end holds equal points.
    EXPECT_EQ(tables[1].retention_table[1][29], tables[1].retention_table[1][30]);
}

}  // namespace
