#include "soil/richards_solver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "column_fixture.h"
#include "soil/groundwater_table.h"

namespace {

using fqtest::column_fixture;

TEST(DarcyFlux, EqualSaturatedLayersAboveTheTableDrainAtTheirConductivity) {
    // Saturated layers above the groundwater layer have no suction: the
    // head falls by the distance of the centres, so q = -Ks; exactly when
    // elevations and thicknesses are binary fractions.
    for (const double dz : {0.25, 0.3}) {
        column_fixture f(6, dz);
        f.Theta({0.45, 0.45, 0.45, 0.3, 0.3, 0.45});
        f.c.groundwater_level = 6.0f;
        f.c.input_rate = 1e-5;  // what layer 1 passes on
        fq::CalcHydraulicHeads(f.c, f.s, 0);
        fq::CalcFluxes(f.c, f.s, fq::column_settings{});
        if (dz == 0.25) EXPECT_EQ(f.c.q[1], -1e-5);
        else EXPECT_NEAR(f.c.q[1], -1e-5, 1e-5 * 2e-4);  // an ulp of 500 m in 0.3 m
    }
    // A uniform θ has a uniform suction: q = -Kr(θ) Ks.
    column_fixture f(6, 0.25);
    f.Theta({0.3, 0.3, 0.3, 0.3, 0.3, 0.45});
    f.c.groundwater_level = 6.0f;
    const double kr = f.soil.ConductivityFromTheta(1, 0.3);
    f.c.input_rate = kr * 1e-5;
    fq::CalcHydraulicHeads(f.c, f.s, 0);
    fq::CalcFluxes(f.c, f.s, fq::column_settings{});
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(f.c.q[k], -kr * 1e-5, kr * 1e-5 * 1e-6) << k;
    EXPECT_EQ(f.c.q[6], 0.0);  // closed at the bottom
}

// Exfiltration from layers below the first iteration's range extends the
// heads' range in the next: the new layers' suctions at the start are
// looked up, not taken from whatever column used the record before.
TEST(CalcHydraulicHeads, ARangeThatGrowsLooksUpTheStartSuctionsOfItsNewLayers) {
    column_fixture f(8, 0.25);
    f.Theta({0.3, 0.32, 0.34, 0.36, 0.38, 0.40, 0.42, 0.45});
    f.c.groundwater_level = 2.0f;
    f.c.groundwater_distance = -0.4f;
    for (int k = 1; k <= 8; ++k) f.c.theta_mid[k] = f.c.theta_start[k] + 0.001 * k;
    fq::CalcHydraulicHeads(f.c, f.s, 0);
    ASSERT_EQ(fq::HeadsLastLayer(f.c), 4);
    for (int k = 5; k <= 8; ++k) f.c.suction_start[k] = 1e9;  // another column's
    for (int k = 3; k <= 6; ++k) f.c.exfiltration_per_layer[k] = 1e-8;
    ASSERT_EQ(fq::HeadsLastLayer(f.c), 7);
    for (const int iteration : {1, 2}) {
        fq::CalcHydraulicHeads(f.c, f.s, iteration);
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(f.c.suction_start[k], f.soil.SuctionFromTheta(k, f.c.theta_start[k])) << k;
        const double psi7 = (f.soil.SuctionFromTheta(7, f.c.theta_mid[7]) + f.c.suction_start[7]) / 2.0;
        EXPECT_EQ(f.c.psi_mean, psi7) << iteration;
    }
    // A new sub-step's start contents are looked up even by a later iteration.
    f.Theta({0.2, 0.22, 0.24, 0.26, 0.28, 0.30, 0.32, 0.45});
    ASSERT_EQ(fq::HeadsLastLayer(f.c), 4);
    fq::CalcHydraulicHeads(f.c, f.s, 1);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.c.suction_start[k], f.soil.SuctionFromTheta(k, f.c.theta_start[k])) << k;
}

TEST(CalcFluxes, RelativeConductivitiesDifferingByMoreThanMaxratioAreLimitedBothWays) {
    // At the interface above the groundwater layer the harmonic mean of the
    // limited conductivities; a short sub-step leaves the heads' order alone.
    for (const bool wet_above : {true, false}) {
        column_fixture f(4, 0.25, 10.0);
        // Layer 2 has curves of its own, which its side of the interface uses.
        f.soil.alpha[2] = 5.0;
        f.soil.BuildVanGenuchtenTables(2);
        f.s = fq::MakeSoilTypeConstants(f.soil, 4);
        const double wet = 0.44, dry = 0.08;
        f.Theta({wet_above ? wet : dry, wet_above ? dry : wet, 0.45, 0.45});
        f.c.groundwater_level = 2.0f;
        f.c.groundwater_distance = -0.5f;
        f.c.dt = 1e-3;
        fq::CalcHydraulicHeads(f.c, f.s, 0);
        fq::CalcFluxes(f.c, f.s, fq::column_settings{});
        double kr1 = f.soil.ConductivityFromTheta(1, f.c.theta[1]);
        double kr2 = f.soil.ConductivityFromTheta(2, f.c.theta[2]);
        ASSERT_GT(std::max(kr1, kr2), 10.0 * std::min(kr1, kr2));
        if (wet_above) kr2 = kr1 / 10.0;
        else kr1 = kr2 / 10.0;
        const double k1 = kr1 * 1e-5, k2 = kr2 * 1e-5;
        const double K = k1 * k2 * 0.5 / (k2 * 0.25 + k1 * 0.25);
        EXPECT_NEAR(f.c.q[1], fq::DarcyFlux(K, f.c.h[1], f.c.h[2], 0.25, 0.25), 1e-12) << wet_above;
    }
}

// Layers of 0.1 and 0.4 m at the groundwater layer: the harmonic mean
// weighs each conductivity by the other layer's thickness. Ks 1e-5 over
// 1e-6 gives 5e-12 / (1e-6 * 0.1 + 1e-5 * 0.4) = 1.2195e-6 m/s (the other
// weighting would give 3.57e-6), and the other way round 3.57e-6.
TEST(CalcFluxes, TheHarmonicMeanWeighsByThickness) {
    const struct {
        double ks1, ks2, K;
    } cases[] = {{1e-5, 1e-6, 5e-12 / 4.1e-6}, {1e-6, 1e-5, 5e-12 / 1.4e-6}};
    for (const auto& k : cases) {
        column_fixture f(4, 0.25);
        f.soil.thickness[1] = 0.1;
        f.soil.thickness[2] = 0.4;
        f.soil.ksat[1] = k.ks1;
        f.soil.ksat[2] = k.ks2;
        f.s = fq::MakeSoilTypeConstants(f.soil, 4);
        f.g[1] = 499.9f;
        f.g[2] = 499.5f;
        f.Elevations();
        f.Theta({0.40, 0.40, 0.45, 0.45});
        f.c.groundwater_level = 2.0f;
        f.c.groundwater_distance = -0.5f;
        f.c.dt = 1e-3;
        fq::CalcHydraulicHeads(f.c, f.s, 0);
        fq::CalcFluxes(f.c, f.s, fq::column_settings{});
        const double kr = f.soil.ConductivityFromTheta(1, 0.40);
        ASSERT_EQ(kr, f.soil.ConductivityFromTheta(2, 0.40));
        EXPECT_NEAR(f.c.q[1], fq::DarcyFlux(kr * k.K, f.c.h[1], f.c.h[2], 0.1, 0.4), 1e-9 * std::abs(f.c.q[1]))
            << k.ks1;
        EXPECT_NE(f.c.q[1], 0.0);
    }
}

TEST(AdjustInterfaceFlux, FluxThatWouldCrossTheHeadsIsScaledWithTheInterflow) {
    column_fixture f(4, 0.25);
    f.Theta({0.40, 0.10, 0.45, 0.45});
    f.c.groundwater_level = 4.0f;
    f.c.dt = 3600.0;
    f.c.h[1] = 499.875 - f.soil.SuctionFromTheta(1, 0.40);
    f.c.h[2] = 499.625 - f.soil.SuctionFromTheta(2, 0.10);
    ASSERT_GT(f.c.h[1], f.c.h[2]);
    // A downward flux that would leave layer 2 wetter than layer 1.
    f.c.q[0] = 0.0;
    f.c.q[1] = -2e-5;
    f.c.interflow_per_layer[1] = 1e-6;
    const double q = fq::AdjustInterfaceFlux(f.c, f.s, 1);
    const double lambda = q / -2e-5;
    EXPECT_GT(lambda, 0.0);
    EXPECT_LT(lambda, 1.0);
    EXPECT_NEAR(f.c.interflow_per_layer[1], lambda * 1e-6, 1e-18);
    const double t1 = (q - f.c.interflow_per_layer[1]) * 3600.0 / 0.25 + 0.40;
    const double t2 = -q * 3600.0 / 0.25 + 0.10;
    const double H1 = 499.875 - f.soil.SuctionFromTheta(1, t1);
    const double H2 = 499.625 - f.soil.SuctionFromTheta(2, t2);
    EXPECT_LE(H2, H1 + 0.001);  // no longer crossed by more than 1 mm

    // A flux that keeps the order is returned unchanged.
    f.c.q[1] = -1e-7;
    f.c.interflow_per_layer[1] = 1e-6;
    EXPECT_EQ(fq::AdjustInterfaceFlux(f.c, f.s, 1), -1e-7);
    EXPECT_EQ(f.c.interflow_per_layer[1], 1e-6);
}

// Layer 2 of three layers of 0.1 m over one second; layers 1 and 3 stay
// within their range.
struct balance_case {
    const char* name;
    double theta2;  // θstart of layer 2
    double qt, qb, IF, RI, EX;
    bool groundwater;
    int interaction;
    double qt_after, qb_after, IF_after, RI_after, EX_after;
};

TEST(BalanceLayerWater, EveryRowOfTheExcessAndDeficitTables) {
    // θsat 0.5, which single precision holds exactly, and θres 0.05.
    const double s = 0.49, d = 0.06;
    const balance_case cases[] = {
        // Excess E = net - 0.001.
        {"inflows from above: qt takes E", s, -0.003, 0, 0, 0, 0, false, 0, -0.001, 0, 0, 0, 0},
        {"qt turns upward: the river inflow absorbs it", s, -0.0002, 0, 0, 0.003, 0, true, 2, 0, 0, 0, 0.001, 0},
        {"qt turns upward without river: it stays", s, -0.0002, 0, 0, 0.003, 0, true, 1, 0.002, 0, 0, 0.003, 0},
        {"inflow from below: qt to 0, the rest from qb", s, -0.001, 0.002, 0, 0, 0, false, 0, 0, 0.001, 0, 0, 0},
        {"outflow upward: qb takes E", s, 0.001, 0.004, 0, 0, 0, false, 0, 0.001, 0.002, 0, 0, 0},
        {"qb turns downward: the river absorbs it", s, 0.001, 0.001, 0, 0.004, 0, true, 2, 0.001, 0, 0, 0.002, 0},
        {"out up and down: the river inflow falls", s, 0.001, -0.001, 0, 0.005, 0, true, 2, 0.001, -0.001, 0, 0.003,
         0},
        {"out up and down without river: nothing", s, 0.001, -0.001, 0, 0.005, 0, true, 1, 0.001, -0.001, 0, 0.005,
         0},
        // Deficit D = -0.001 - net.
        {"outflow downward: qb gives D", d, 0, -0.003, 0, 0, 0, false, 0, 0, -0.001, 0, 0, 0},
        {"qb overshoots: taken from interflow", d, -0.001, -0.001, 0.003, 0, 0, false, 0, -0.001, 0, 0.002, 0, 0},
        {"qb overshoots: taken from exfiltration", d, -0.001, -0.001, 0, 0, 0.003, true, 1, -0.001, 0, 0, 0, 0.002},
        {"qb overshoots, nothing to take: qb as before", d, -0.001, -0.001, 0, 0, 0.003, false, 0, -0.001, -0.001, 0,
         0, 0.003},
        {"outflow upward: qt gives D", d, 0.002, 0, 0, 0, 0, false, 0, 0.001, 0, 0, 0, 0},
        {"qt turns: the rest from qb", d, 0.0005, -0.0015, 0, 0, 0, false, 0, 0, -0.001, 0, 0, 0},
        {"qt turns, qb overshoots: from interflow", d, 0.0005, 0, 0.0015, 0, 0, false, 0, 0, 0, 0.001, 0, 0},
        {"inflow from below: qt gives D", d, 0.004, 0.002, 0, 0, 0, false, 0, 0.003, 0.002, 0, 0, 0},
        {"qt turns: the rest from interflow", d, 0.0005, 0.0005, 0.002, 0, 0, false, 0, 0, 0.0005, 0.0015, 0, 0},
        {"both inflows: interflow gives D", d, -0.001, 0.001, 0.004, 0, 0, false, 0, -0.001, 0.001, 0.003, 0, 0},
        {"both inflows: interflow, then exfiltration", d, -0.001, 0.001, 0.0005, 0, 0.0035, true, 1, -0.001, 0.001, 0,
         0, 0.003},
    };
    for (const balance_case& b : cases) {
        column_fixture f(3, 0.1);
        f.soil.theta_sat.assign(4, 0.5);
        f.s = fq::MakeSoilTypeConstants(f.soil, 3);
        f.Theta({0.25, b.theta2, 0.25});
        f.c.dt = 1.0;
        f.c.groundwater_level = 3.0f;
        f.c.q[1] = b.qt;
        f.c.q[2] = b.qb;
        f.c.interflow_per_layer[2] = b.IF;
        f.c.river_inflow_per_layer[2] = b.RI;
        f.c.exfiltration_per_layer[2] = b.EX;
        f.c.river_infiltration_rate = b.RI;
        f.c.exfiltration_rate = b.EX;
        fq::column_settings set;
        set.groundwater_model = b.groundwater;
        set.surface_water_interaction = b.interaction;
        fq::BalanceLayerWater(f.c, f.s, set, 10);
        const double e = 1e-12;
        EXPECT_NEAR(f.c.q[1], b.qt_after, e) << b.name;
        EXPECT_NEAR(f.c.q[2], b.qb_after, e) << b.name;
        EXPECT_NEAR(f.c.interflow_per_layer[2], b.IF_after, e) << b.name;
        EXPECT_NEAR(f.c.river_inflow_per_layer[2], b.RI_after, e) << b.name;
        EXPECT_NEAR(f.c.exfiltration_per_layer[2], b.EX_after, e) << b.name;
        // The totals fall with the layer's terms.
        EXPECT_NEAR(f.c.river_infiltration_rate, b.RI_after, e) << b.name;
        EXPECT_NEAR(f.c.exfiltration_rate, b.EX_after, e) << b.name;
    }
}

TEST(BalanceLayerWater, TheBottomOfTheColumnStaysClosed) {
    // An over-full bottom layer that sends water upward cannot push its
    // excess out below the column.
    column_fixture f(3, 0.1);
    f.Theta({0.25, 0.25, 0.449});
    f.c.dt = 1.0;
    f.c.q[2] = 0.001;  // layer 3 gives water upward, yet is over-full from below
    f.c.gw_inflow_per_layer[3] = 0.0;
    f.c.theta_start[3] = 0.46;
    fq::BalanceLayerWater(f.c, f.s, fq::column_settings{}, 10);
    EXPECT_EQ(f.c.q[3], 0.0);
}

TEST(UpdateTheta, ConservesWhatTheFluxesMoveAndAveragesLaterIterations) {
    column_fixture f(6, 0.25);
    f.Theta({0.3, 0.3, 0.3, 0.3, 0.3, 0.45});
    f.c.groundwater_level = 1.0f;  // the standard range ends at layer 6
    f.c.dt = 100.0;
    f.c.q[0] = -1e-5;
    f.c.q[1] = -4e-6;
    f.c.q[2] = -1e-6;
    f.c.interflow_per_layer[1] = 2e-6;
    const double before = f.Storage();
    const double err = fq::UpdateTheta(f.c, f.s, 1);
    EXPECT_NEAR(f.Storage() - before, (1e-5 - 2e-6) * 100.0 * 1000.0, 1e-12);
    EXPECT_NEAR(err, 4e-6 * 100.0 / 0.25, 1e-15);  // layer 1: (q1 - q0 - IF) dt / dz
    EXPECT_NEAR(f.c.theta_mid[1], (f.c.theta[1] + 0.3) / 2.0, 1e-15);
    // From iteration 4 on a running mean of the later iterations.
    const double mid = f.c.theta_mid[1];
    fq::UpdateTheta(f.c, f.s, 5);
    EXPECT_NEAR(f.c.theta_mid[1], (f.c.theta[1] + 2.0 * mid) / 3.0, 1e-15);
}

TEST(UpdateTheta, ReachesALayerBelowTheRangeThatTheBalancingFed) {
    // Groundwater layer 1: balancing and update end at layer 6 of 10; a
    // flux across the bottom of layer 6 updates layer 7 as well.
    column_fixture f(10, 0.25);
    f.Theta({0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3});
    f.c.groundwater_level = 1.0f;
    f.c.dt = 100.0;
    ASSERT_EQ(fq::BalanceLastLayer(f.c), 6);
    f.c.q[6] = -1e-6;
    const double before = f.Storage();
    fq::UpdateTheta(f.c, f.s, 1);
    EXPECT_NEAR(f.Storage(), before, 1e-12);
    EXPECT_GT(f.c.theta[7], 0.3);
}

}  // namespace

namespace {

TEST(CalcFluxes, TheDrainsKeepTheirShareOfInterflowCutToTheWaterAboveFieldCapacity) {
    column_fixture f(4, 0.25);
    f.soil.ksat[2] = f.soil.ksat[3] = f.soil.ksat[4] = 1e-6;  // layer 1 sheds interflow
    f.s = fq::MakeSoilTypeConstants(f.soil, 4);
    const double theta = f.s.theta_fc[1] + 1e-5;
    f.Theta({theta, 0.3, 0.45, 0.45});
    f.c.groundwater_level = 3.0f;
    f.c.groundwater_distance = -0.5f;
    f.c.channel_density = 5.0;
    f.c.tan_beta = 0.5;
    f.c.drainage_level = 1;
    f.c.drain_spacing = 10.0;
    fq::column_settings set;
    set.drains = true;
    set.cellsize = 100.0;
    fq::CalcHydraulicHeads(f.c, f.s, 0);
    fq::CalcFluxes(f.c, f.s, set);
    const double cap = 1e-5 * 0.25 / 3600.0;
    const double kr = f.soil.ConductivityFromTheta(1, theta);
    const double interflow = kr * 1e-5 * 0.25 * 5.0 * 0.5;
    const double drain = std::min(2.0 * kr * 1e-5 * 0.25 / 10.0 * 100.0 / 10.0, cap);
    ASSERT_GT(interflow + drain, cap);  // the cut applies
    EXPECT_NEAR(f.c.interflow_per_layer[1], cap, 1e-15);
    EXPECT_NEAR(f.c.drain_share[1], drain / (interflow + drain), 1e-12);
    // The drainage reported is that share of the interflow that leaves.
    fq::groundwater_cell cell;
    set.groundwater_model = true;
    const fq::groundwater_result r = fq::UpdateGroundwaterTable(f.c, f.s, set, cell);
    EXPECT_NEAR(r.interflow_rate, cap, 1e-15);
    EXPECT_NEAR(r.drainage_rate, cap * drain / (interflow + drain), 1e-15);
}

}  // namespace

namespace {

TEST(CalcFluxes, BothInterfacesOfTheClayLayerConductAtTheClayConductivity) {
    column_fixture f(4, 0.25);
    f.Theta({0.3, 0.35, 0.3, 0.45});
    f.c.groundwater_level = 4.0f;
    f.c.dt = 1e-3;
    f.c.clay_layer = 2;
    fq::column_settings set;
    set.k_sat_clay = 1e-8;
    fq::CalcHydraulicHeads(f.c, f.s, 0);
    fq::CalcFluxes(f.c, f.s, set);
    for (int k = 1; k <= 2; ++k) {
        const double K = 1e-8 * f.soil.ConductivityFromTheta(k, 0.35);
        EXPECT_NEAR(f.c.q[k], fq::DarcyFlux(K, f.c.h[k], f.c.h[k + 1], 0.25, 0.25), 1e-18) << k;
    }
}

}  // namespace

namespace {

// The correction of the interface flux as a plain bisection of every round.
double PlainAdjustInterfaceFlux(fq::soil_column& c, const fq::soil_type_constants& s, const soil_class& soil, int k) {
    const double dt = c.dt;
    double qk = c.q[k];
    const double q_above = c.q[k - 1], q_below = c.q[k + 1], if_below = c.interflow_per_layer[k + 1];
    const double dz_below = static_cast<double>(c.g[k]) - c.g[k + 1];
    const double centre_k = (c.g[k - 1] + c.g[k]) / 2.0, centre_below = (c.g[k] + c.g[k + 1]) / 2.0;
    double& IF = c.interflow_per_layer[k];
    const auto upper = [&](double q, double i) { return (q - i - q_above) * dt / s.dz[k] + c.theta_start[k]; };
    if (upper(qk, IF) > s.theta_sat_stored[k] && qk > 0.0) {
        const double r = std::fabs((s.theta_sat_stored[k] - c.theta_start[k]) * s.dz[k] / dt) / qk;
        qk = r >= 1.0 ? 0.0 : r * qk;
    }
    double H1 = 0.0, H2 = 0.0;
    const auto heads = [&](double q, double i) {
        H1 = centre_k - soil.SuctionFromTheta(k, upper(q, i));
        H2 = centre_below -
             soil.SuctionFromTheta(k + 1, (q_below - if_below - q) * dt / dz_below + c.theta_start[k + 1]);
    };
    const double hk = c.h[k], hb = c.h[k + 1];
    const auto reversed = [&] { return (hk > hb && H2 > H1 + 0.001) || (hk < hb && H2 < H1 - 0.001); };
    heads(qk, IF);
    if (!reversed()) return qk;
    const double q0 = qk, if0 = IF;
    double lambda = 1.0, step = 0.5, direction = -1.0;
    bool was_reversed = true;
    for (int round = 0; round <= 50; ++round) {
        lambda += step * direction;
        IF = lambda * if0;
        heads(lambda * q0, IF);
        const bool now = reversed();
        if (now) {
            if (!was_reversed) direction = -direction;
        } else {
            if (std::fabs(H2 - H1) <= 0.001) break;
            if (was_reversed) direction = -direction;
        }
        step /= 2.0;
        was_reversed = now;
    }
    return lambda * q0;
}

TEST(AdjustInterfaceFlux, GivesThePlainBisectionsFluxAndInterflowBitForBit) {
    // Columns of every wetness with fluxes of both signs and sizes, with and
    // without interflow: heads that stay reversed down to a zero flux, that
    // turn within the rounds, and that never reverse.
    column_fixture f(4, 0.2);
    unsigned state = 12345u;
    const auto uniform = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    int reversed = 0, to_zero = 0;
    for (int n = 0; n < 20000; ++n) {
        f.Theta({0.06 + 0.39 * uniform(), 0.06 + 0.39 * uniform(), 0.06 + 0.39 * uniform(), 0.45});
        for (int k = 0; k <= 3; ++k) f.c.q[k] = (uniform() - 0.5) * std::pow(10.0, -4.0 - 6.0 * uniform());
        for (int k = 1; k <= 3; ++k) {
            f.c.interflow_per_layer[k] = uniform() < 0.5 ? 0.0 : 1e-6 * uniform();
            f.c.h[k] = f.g[k] - 2.0 * uniform();
        }
        const int k = 1 + n % 2;
        fq::soil_column plain = f.c;
        const double want = PlainAdjustInterfaceFlux(plain, f.s, f.soil, k);
        const long rounds = f.c.bisection_rounds;
        const double got = fq::AdjustInterfaceFlux(f.c, f.s, k);
        reversed += f.c.bisection_rounds > rounds;
        to_zero += f.c.bisection_rounds == rounds + 51;
        ASSERT_EQ(got, want) << "case " << n;
        ASSERT_EQ(f.c.interflow_per_layer[k], plain.interflow_per_layer[k]) << "case " << n;
    }
    EXPECT_GT(reversed, 1000);
    EXPECT_GT(to_zero, 100);
    EXPECT_GT(reversed - to_zero, 100);
}

}  // namespace
