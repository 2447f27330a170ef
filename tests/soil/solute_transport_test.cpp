#include "soil/solute_transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A column of five layers whose new water contents follow from its fluxes:
// layer 1 passes the infiltration on unchanged, layer 2 loses more by
// interflow than it held at the start (its outflow is limited), the
// saturated zone from layer 3 gives baseflow, takes river water and rises
// from layer 5 into layer 4.
struct Column {
    static constexpr int n = 5;
    std::vector<double> dz = std::vector<double>(n + 1, 0.2);
    fq::soil_column c{n, 1};
    fq::solute_flows f;
    fq::solute_work w;
    double input_rate = 5e-6;  // m/s at the surface

    Column() {
        w.Resize(n);
        c.dt = 3600.0;
        c.F = 1000.0 * c.dt;
        const double theta0[n + 1] = {0.0, 0.30, 0.05, 0.40, 0.40, 0.40};
        for (int k = 0; k <= n; ++k) c.theta[k] = c.theta_start[k] = theta0[k];
        c.q[0] = -2e-6;  // infiltration
        c.q[1] = -2e-6;
        c.q[2] = 0.0;
        c.q[3] = 0.0;
        c.q[4] = 1e-6;  // rising from layer 5
        c.interflow_per_layer[2] = 4e-6;
        c.baseflow_per_layer[3] = 1e-6;
        c.exfiltration_per_layer[4] = 0.5e-6;
        c.river_inflow_per_layer[5] = 1.5e-6;
        for (int k = 1; k <= n; ++k) {
            const double net = c.q[k] - c.q[k - 1] - c.interflow_per_layer[k] - c.baseflow_per_layer[k] -
                               c.exfiltration_per_layer[k] + c.river_inflow_per_layer[k];
            c.theta[k] = c.theta_start[k] + c.dt * net / dz[k];
        }
        f.new_gw_layer = 3;
        f.surface_runoff_rate = input_rate + c.q[0];
        f.interflow_rate = 4e-6;
        f.baseflow_rate = 1e-6;
        c.exfiltration_rate = 0.5e-6;
    }
    // Amounts of a tracer at concentration conc in every layer.
    std::vector<double> Uniform(double conc) const {
        std::vector<double> v(n + 1, 0.0);
        for (int k = 1; k <= n; ++k) v[k] = conc * c.theta_start[k] * 1000.0 * dz[k];
        return v;
    }
    // One sub-step: input, transport, surface runoff; returns the mass out.
    double Substep(const fq::solute_tracer& t, std::vector<double>& v, double c_in, double river,
                   fq::solute_outflow& out, double& qd) {
        fq::MixSurfaceInput(t, v[0], c_in, input_rate * c.F, 0.0);
        fq::LimitOutflows(c, dz.data(), f, w);
        double c_gw = 0.0;
        fq::TransportTracer(c, dz.data(), f, t, w, v.data(), c_gw, river, out);
        qd = fq::SurfaceRunoffTracer(t, v[0], f.surface_runoff_rate, c.F);
        return qd + out.interflow + out.baseflow + out.exfiltration;
    }
};

double Sum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

TEST(SoluteTransport, LayerTwoOutflowIsLimitedToItsWater) {
    Column col;
    fq::LimitOutflows(col.c, col.dz.data(), col.f, col.w);
    EXPECT_EQ(col.w.last_active, 5);  // the river inflow of layer 5 extends the active layers
    const double available = 0.05 * 0.2 / 3600.0;
    EXPECT_NEAR(col.w.outflow_factor[2], available / 4e-6, 1e-12);
    EXPECT_DOUBLE_EQ(col.w.outflow_factor[1], 1.0);
    EXPECT_GT(col.c.theta[2], 0.0);
}

// A conservative tracer: what comes in equals the change of what the
// column holds (surface included) plus what leaves with the runoff,
// over many sub-steps, with the outflow limit, the rising flux and the
// river inflow all carrying mass.
TEST(SoluteTransport, ConservativeTracerBalancesOverTheColumn) {
    Column col;
    const fq::solute_tracer t;  // amount-stored, no binding max_conc
    std::vector<double> v = col.Uniform(0.0);
    v[2] = 7.0;
    v[5] = 3.0;
    const double start = Sum(v);
    double in = 0.0, out_sum = 0.0;
    for (int s = 0; s < 24; ++s) {
        fq::solute_outflow out;
        double qd = 0.0;
        const double c_in = 2.0 + s % 3, river = 1.5;
        in += c_in * col.input_rate * col.c.F + river * col.c.river_inflow_per_layer[5] * col.c.F;
        out_sum += col.Substep(t, v, c_in, river, out, qd);
        EXPECT_GE(qd, 0.0);
    }
    const double held = Sum(v);
    EXPECT_NEAR(in, held - start + out_sum, 1e-6 * held);
}

// At one concentration everywhere every flow carries that concentration:
// the column's layers keep it, and so do the limited layer's outflows
// beyond its own water (which come from the water above).
TEST(SoluteTransport, UniformConcentrationLeavesWithEveryFlow) {
    Column col;
    const double conc = 4.0;
    for (bool amount : {true, false}) {
        SCOPED_TRACE(amount ? "amount" : "concentration");
        fq::solute_tracer t;
        t.amount = amount;
        col.f.groundwater_model = true;  // exfiltration concentrations need it
        std::vector<double> v = amount ? col.Uniform(conc) : std::vector<double>(Column::n + 1, conc);
        v[0] = amount ? 0.0 : conc;
        fq::solute_outflow out;
        double qd = 0.0;
        col.Substep(t, v, conc, conc, out, qd);
        const double F = col.c.F;
        if (amount) {
            EXPECT_NEAR(out.interflow, conc * 4e-6 * F, 1e-9);
            EXPECT_NEAR(out.baseflow, conc * 1e-6 * F, 1e-9);
            EXPECT_NEAR(out.exfiltration, conc * 0.5e-6 * F, 1e-9);
            EXPECT_NEAR(qd, conc * col.f.surface_runoff_rate * F, 1e-9);
            for (int k = 1; k <= Column::n; ++k)
                EXPECT_NEAR(v[k], conc * col.c.theta[k] * 1000.0 * col.dz[k], 1e-9) << k;
        } else {
            EXPECT_NEAR(out.interflow, conc, 1e-12);
            EXPECT_NEAR(out.baseflow, conc, 1e-12);
            EXPECT_NEAR(out.exfiltration, conc, 1e-12);
            EXPECT_DOUBLE_EQ(qd, conc);
            for (int k = 1; k <= Column::n; ++k) EXPECT_NEAR(v[k], conc, 1e-12) << k;
        }
    }
}

// A half-life of one day over a daily step halves every level, the
// surface included, whatever the number of sub-steps.
TEST(SoluteTransport, HalfLifeOfOneStepHalvesWhateverTheSubsteps) {
    for (int substeps : {1, 3, 24}) {
        SCOPED_TRACE(substeps);
        Column col;
        for (int k = 0; k <= Column::n; ++k) {
            col.c.q[k] = col.c.interflow_per_layer[k] = col.c.baseflow_per_layer[k] = 0.0;
            col.c.exfiltration_per_layer[k] = col.c.river_inflow_per_layer[k] = 0.0;
            col.c.theta[k] = col.c.theta_start[k];
        }
        col.f.surface_runoff_rate = 0.0;
        fq::solute_tracer t;
        t.radioactive = true;
        t.decay_per_substep = fq::DecayPerSubstep(0.5, substeps);
        std::vector<double> v = col.Uniform(2.0);
        v[0] = 8.0;
        const std::vector<double> start = v;
        for (int s = 0; s < substeps; ++s) {
            fq::LimitOutflows(col.c, col.dz.data(), col.f, col.w);
            double c_gw = 0.0;
            fq::solute_outflow out;
            fq::TransportTracer(col.c, col.dz.data(), col.f, t, col.w, v.data(), c_gw, 0.0, out);
        }
        for (int k = 0; k <= Column::n; ++k) EXPECT_NEAR(v[k], 0.5 * start[k], 1e-9 * start[k]) << k;
    }
}

// An amount-stored tracer never carries more than max_conc per mm of
// water, neither into the soil, nor with interflow, nor as surface runoff;
// a concentration-stored tracer is not capped that way.
TEST(SoluteTransport, MaxConcCapsEveryAmountFlux) {
    Column col;
    fq::solute_tracer t;
    t.max_conc = 0.5;
    std::vector<double> v = col.Uniform(10.0);
    v[0] = 0.0;
    fq::solute_outflow out;
    double qd = 0.0;
    const double before0 = 1000.0 * col.input_rate * col.c.F;
    col.Substep(t, v, 1000.0, 0.0, out, qd);
    const double F = col.c.F;
    EXPECT_LE(out.interflow, 0.5 * 4e-6 * F * (1 + 1e-12));
    EXPECT_LE(qd, 0.5 * col.f.surface_runoff_rate * F * (1 + 1e-12));
    EXPECT_NEAR(before0 - v[0] - qd, 0.5 * 2e-6 * F, 1e-9);  // infiltrated share capped
    fq::solute_tracer conc;
    conc.amount = false;
    conc.max_conc = 0.5;
    std::vector<double> cv(Column::n + 1, 10.0);
    col.Substep(conc, cv, 10.0, 0.0, out, qd);
    EXPECT_NEAR(out.interflow, 10.0, 1e-9);
}

// A layer holding no water at the start passes nothing of its own.
TEST(SoluteTransport, EmptyLayerPassesNothingOfItsOwn) {
    Column col;
    col.c.theta_start[2] = 0.0005;
    std::vector<double> v(Column::n + 1, 0.0);
    v[2] = 5.0;
    fq::solute_tracer t;
    fq::solute_outflow out;
    double qd = 0.0;
    col.Substep(t, v, 0.0, 0.0, out, qd);
    EXPECT_DOUBLE_EQ(out.interflow, 0.0);
    EXPECT_DOUBLE_EQ(v[2], 5.0);
}

TEST(SoluteTransport, PondMixesInputByWater) {
    fq::solute_tracer conc;
    conc.amount = false;
    double c0 = 2.0;
    fq::MixSurfaceInput(conc, c0, 8.0, 10.0, 30.0);
    EXPECT_DOUBLE_EQ(c0, (30.0 * 2.0 + 10.0 * 8.0) / 40.0);
    c0 = 2.0;
    fq::MixSurfaceInput(conc, c0, 8.0, 10.0, 0.0);
    EXPECT_DOUBLE_EQ(c0, 8.0);
    fq::solute_tracer amount;
    double a0 = 2.0;
    fq::MixSurfaceInput(amount, a0, 8.0, 10.0, 30.0);
    EXPECT_DOUBLE_EQ(a0, 82.0);
}

// With the groundwater model the saturated zone mixes with the aquifer
// below the profile and hands its concentration back.
TEST(SoluteTransport, SaturatedZoneMixesWithTheAquifer) {
    Column col;
    col.f.groundwater_model = true;
    col.f.aquifer_below = 2.0;
    col.f.theta_aquifer = 0.3;
    for (int k = 0; k <= Column::n; ++k) {
        col.c.q[k] = col.c.interflow_per_layer[k] = col.c.baseflow_per_layer[k] = 0.0;
        col.c.exfiltration_per_layer[k] = col.c.river_inflow_per_layer[k] = 0.0;
        col.c.theta[k] = col.c.theta_start[k];
    }
    fq::solute_tracer t;
    std::vector<double> v = col.Uniform(0.0);
    for (int k = 3; k <= 5; ++k) v[k] = 6.0 * 0.4 * 1000.0 * 0.2;  // 6 in the saturated zone
    fq::LimitOutflows(col.c, col.dz.data(), col.f, col.w);
    double c_gw = 1.0;
    fq::solute_outflow out;
    fq::TransportTracer(col.c, col.dz.data(), col.f, t, col.w, v.data(), c_gw, 0.0, out);
    const double mean = (6.0 * 0.24 + 1.0 * 0.6) / (0.24 + 0.6);
    EXPECT_NEAR(c_gw, mean, 1e-12);
    EXPECT_NEAR(v[3], mean * 0.4 * 1000.0 * 0.2, 1e-9);
}

}  // namespace

namespace {

// 40 mm of surface water with 80 of substance (2 per mm): the macropores
// take 10 mm into layer 2, and with it a quarter of the substance; with
// 10 mm more into layer 3 that layer takes a quarter too. A concentration
// mixes by water.
TEST(SoluteTransport, MacroporeWaterTakesItsShareOfTheSurfaceSubstance) {
    const double theta[] = {0.0, 0.3, 0.3, 0.3, 0.3};
    const double dz[] = {0.0, 0.2, 0.2, 0.2, 0.2};
    fq::solute_tracer amount;
    const struct {
        std::vector<double> mm;
        std::vector<double> level;  // after
    } cases[] = {{{0, 0, 10, 0, 0}, {60, 0, 20, 0, 0}}, {{0, 0, 10, 10, 0}, {40, 0, 20, 20, 0}}};
    for (const auto& k : cases) {
        std::vector<double> level = {80, 0, 0, 0, 0};
        fq::MacroporesIntoLayers(amount, level.data(), k.mm.data(), theta, dz, 4, 40.0);
        for (int i = 0; i <= 4; ++i) EXPECT_NEAR(level[static_cast<std::size_t>(i)], k.level[static_cast<std::size_t>(i)], 1e-12) << i;
    }
    fq::solute_tracer concentration;
    concentration.amount = false;
    std::vector<double> level = {2, 1, 1, 1, 1};
    const std::vector<double> mm = {0, 0, 10, 0, 0};
    fq::MacroporesIntoLayers(concentration, level.data(), mm.data(), theta, dz, 4, 40.0);
    EXPECT_NEAR(level[2], (1.0 * 50.0 + 2.0 * 10.0) / 60.0, 1e-12);
    EXPECT_EQ(level[0], 2.0);
}

}  // namespace
