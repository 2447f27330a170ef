// Substances through one soil column over its sub-steps.
#include "soil/soil_cell_tracers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cell_run.h"

namespace {

// One tracer in the cell of cell_run, its stack of levels 0..6.
struct traced_cell {
    fqtest::cell_run run;
    fq::cell_tracers tracers;
    std::vector<float> stack = std::vector<float>(7, 0.0f);

    traced_cell(double ksat, bool amount, double c_in) : run(ksat) {
        tracers.Resize(1, 6);
        fq::cell_tracer& x = tracers.tracers[0];
        x.form.amount = amount;
        x.stack = stack.data();
        x.c_in = c_in;
        run.st.tracers = &tracers;
    }
    fq::cell_tracer& x() { return tracers.tracers[0]; }
    double Mass() const {
        double m = 0.0;
        for (const float v : stack) m += v;
        return m;
    }
    // Every layer at concentration c (as amounts when amount-stored).
    void Fill(double c) {
        for (int k = 1; k <= 6; ++k)
            stack[k] = static_cast<float>(x().form.amount ? c * run.theta[k] * 250.0 : c);
    }
};

struct balance_case {
    const char* name;
    std::vector<double> theta;
    float G;
    float input;
    int methode;
    float pond_capacity;  // below 0: no ponds
    float snow;
    bool macropores;
    float Q0;
    float siltingup = 0.0f;  // mm running off directly at concentration 1.5
};

// A conservative, uncapped amount-stored tracer: what came in with the
// input is held in the column or left with the runoff components, to
// 1e-6 of the mass held.
TEST(CellTracers, AConservativeTracerIsNeitherCreatedNorLost) {
    const balance_case kCases[] = {
        {"heavy rain on a dry column", {0.15, 0.15, 0.15, 0.15, 0.45, 0.45}, 5.0f, 30.0f, 2, -1, 0, false, 0.05f},
        {"heavy rain in dynamic sub-steps", {0.15, 0.15, 0.15, 0.15, 0.45, 0.45}, 5.0f, 30.0f, 3, -1, 0, false, 0.05f},
        {"a wet column drains to the table", {0.42, 0.42, 0.4, 0.45, 0.45, 0.45}, 4.0f, 2.0f, 3, -1, 0, false, 0.5f},
        {"a cloudburst runs off", {0.4, 0.4, 0.4, 0.4, 0.45, 0.45}, 5.0f, 80.0f, 2, -1, 0, false, 0.05f},
        {"a pond overflows", {0.4, 0.4, 0.4, 0.4, 0.45, 0.45}, 5.0f, 60.0f, 2, 5.0f, 0, false, 0.05f},
        {"a pond keeps its water", {0.2, 0.2, 0.2, 0.2, 0.45, 0.45}, 5.0f, 10.0f, 3, 50.0f, 0, false, 0.05f},
        {"snow sends a share off directly", {0.2, 0.2, 0.2, 0.2, 0.45, 0.45}, 5.0f, 5.0f, 2, -1, 20.0f, false, 0.05f},
        {"macropores take part of the input", {0.2, 0.2, 0.2, 0.2, 0.45, 0.45}, 5.0f, 40.0f, 2, -1, 0, true, 0.05f},
        {"silting-up water runs off", {0.4, 0.4, 0.4, 0.4, 0.45, 0.45}, 5.0f, 20.0f, 3, -1, 0, false, 0.05f, 6.0f},
    };
    for (const balance_case& k : kCases) {
        traced_cell t(k.methode == 3 ? 1e-4 : 1e-5, true, 3.0);
        t.run.set.methode = k.methode;
        t.run.Theta(k.theta, k.G);
        t.run.in.water_input = k.input;
        t.run.in.pot_transpiration = {0.2f, 0.2f};
        t.run.in.pot_evaporation = 0.1f;
        t.run.in.Q0 = k.Q0;
        if (k.pond_capacity >= 0.0f) t.run.Ponds(k.pond_capacity, 1.0f);
        t.run.in.has_snow = k.snow > 0.0f;
        t.run.in.snow_solid = k.snow;
        t.run.in.snow_runoff_fraction = 0.3f;
        if (k.macropores) t.run.Macropores(0.0, 0.5, 0.5);
        if (k.siltingup > 0.0f) {
            t.run.set.siltingup = fq::siltingup_water::direct_runoff;
            t.run.in.siltingup = k.siltingup;
            t.x().siltingup = true;
            t.x().c_siltingup = 1.5;
        }
        t.Fill(2.0);
        t.stack[0] = k.pond_capacity >= 0.0f ? 2.0f : 0.0f;  // the pond's mm at concentration 2
        double in = 0.0, out = 0.0;
        const double start = t.Mass();
        int substeps = 0;
        for (int step = 0; step < 3; ++step) {
            const auto o = t.run.Step();
            substeps = std::max(substeps, o.result.substeps);
            in += k.input * 3.0 + k.siltingup * 1.5;
            const fq::tracer_runoff r = fq::CellTracerRunoff(t.x(), false);
            out += r.qd + r.qi + r.baseflow * t.run.st.baseflow;
            EXPECT_LT(o.imbalance, 1e-3) << k.name;
        }
        EXPECT_GT(out, 0.0) << k.name;
        EXPECT_NEAR(t.Mass() - start, in - out, 1e-6 * t.Mass()) << k.name << ", " << substeps << " sub-steps";
    }
}

// 40 mm at concentration 3 all go through the macropores into layer 4
// (down to 1 m, from the deepest layer up, 62.5 mm of room in each); the
// matrix barely moves. The substance goes with its water: its 120 reach
// layer 4, which the saturated zone below mixes with, and none stays in
// layers 1 to 3 or at the surface.
TEST(CellTracers, MacroporeWaterTakesItsSubstanceToTheLayerItReaches) {
    for (const bool amount : {true, false}) {
        SCOPED_TRACE(amount ? "amount-stored" : "concentration-stored");
        traced_cell t(1e-10, amount, 3.0);
        t.run.Theta({0.2, 0.2, 0.2, 0.2, 0.45, 0.45}, 5.0f);
        t.run.in.water_input = 40.0f;
        t.run.in.pot_transpiration = {0.0f, 0.0f};
        t.run.in.pot_evaporation = 0.0f;
        t.run.in.Q0 = 0.0f;
        t.run.Macropores(0.0, 0.5, 1.0);
        t.Fill(0.0);
        const auto o = t.run.Step();
        ASSERT_NEAR(o.result.macropore, 40.0f, 1e-4f);
        EXPECT_NEAR(t.run.theta[4], 0.36f, 1e-5f);
        const auto mass = [&](int k) { return amount ? t.stack[k] : t.stack[k] * t.run.theta[k] * 250.0; };
        double deep = 0.0, upper = amount ? t.stack[0] : 0.0;
        for (int k = 1; k <= 6; ++k) (k >= 4 ? deep : upper) += mass(k);
        EXPECT_NEAR(deep + upper, 120.0, 1e-6 * 120.0);
        EXPECT_LT(upper, 1e-5 * 120.0);  // what the matrix's capillary pull takes up
        if (amount) {
            EXPECT_EQ(t.stack[0], 0.0f);
        }
    }
}

// Amount-stored and concentration-stored: a column at one concentration
// fed with water of the same concentration sends it on unchanged with
// every runoff component.
TEST(CellTracers, AUniformConcentrationLeavesWithEveryComponentUnchanged) {
    for (const bool amount : {true, false}) {
        traced_cell t(1e-5, amount, 4.0);
        // Conductivity falls with depth: the upper layers shed interflow.
        for (int l = 4; l <= 6; ++l) t.run.f.soil.ksat[l] = 1e-6;
        t.run.f.s = fq::MakeSoilTypeConstants(t.run.f.soil, 6);
        t.run.Theta({0.42, 0.42, 0.4, 0.45, 0.45, 0.45}, 4.0f);
        t.run.in.water_input = 50.0f;
        t.run.in.Q0 = 0.5f;
        t.Fill(4.0);
        const auto o = t.run.Step();
        const fq::tracer_runoff r = fq::CellTracerRunoff(t.x(), false);
        ASSERT_GT(o.result.directflow, 0.0f);
        ASSERT_GT(o.result.interflow, 0.0f);
        ASSERT_GT(t.run.st.baseflow, 0.0f);
        const double qd = amount ? r.qd / o.result.directflow : r.qd;
        const double qi = amount ? r.qi / o.result.interflow : r.qi;
        EXPECT_NEAR(qd, 4.0, 1e-4) << amount;
        EXPECT_NEAR(qi, 4.0, 1e-4) << amount;
        EXPECT_NEAR(r.baseflow, 4.0, 1e-4) << amount;
    }
}

// A half-life of one day over a daily step halves a tracer whatever the
// number of sub-steps.
TEST(CellTracers, ADailyHalfLifeHalvesTheTracerWhateverTheSubsteps) {
    std::vector<int> counts;
    for (const double min_step : {86400.0, 3600.0, 60.0}) {
        traced_cell t(1e-3, true, 0.0);
        t.run.set.methode = 3;
        t.run.set.dt_minutes = 1440.0;
        t.run.set.min_dynamic_step = min_step;
        t.run.Theta({0.1, 0.1, 0.1, 0.1, 0.1, 0.45}, 6.0f);
        t.run.in.water_input = 1e-6f;  // every layer counts as saturated for the sub-step
        t.run.in.Q0 = 0.0f;
        t.x().form.radioactive = true;
        t.x().decay_per_step = 0.5;
        t.Fill(1.0);
        const double before = t.Mass();
        const auto o = t.run.Step();
        counts.push_back(o.result.substeps);
        EXPECT_NEAR(t.Mass() / before, 0.5, 1e-6) << o.result.substeps << " sub-steps";
    }
    EXPECT_EQ(counts.front(), 1);
    EXPECT_GT(counts.back(), counts[1]);
    EXPECT_GT(counts[1], 1);
}

// With the groundwater model the layers below the groundwater layer start
// each sub-step at the groundwater's concentration, and the saturated
// zone hands its mixed concentration back.
TEST(CellTracers, TheGroundwaterConcentrationEntersBelowTheTableAndIsMixedBack) {
    traced_cell t(1e-5, false, 0.0);
    t.run.set.column.groundwater_model = true;
    t.tracers.groundwater_model = true;
    t.tracers.aquifer_below = 1.0;
    t.tracers.theta_aquifer = 0.45;
    float c_gw = 6.0f;
    t.x().c_gw = &c_gw;
    t.run.Theta({0.3, 0.3, 0.3, 0.45, 0.45, 0.45}, 4.0f);
    t.Fill(0.0);
    t.run.Step();
    // The saturated zone and the aquifer below it mixed to one value,
    // between the column's and the groundwater's.
    for (int k = static_cast<int>(t.run.st.groundwater_level); k <= 6; ++k) EXPECT_FLOAT_EQ(t.stack[k], c_gw) << k;
    EXPECT_GT(c_gw, 0.0f);
    EXPECT_LT(c_gw, 6.0f);
    EXPECT_EQ(t.stack[1], 0.0f);
}

}  // namespace
