/*
 * Checks the water balance of a single soil column stepped by StepSoilCell, together with its
 * choice of sub-steps. CellStep::Run builds a column from a cell_case, steps it one or more times
 * and compares the change in stored water with what came in and went out, all in mm. The
 * parameterised test runs each case under methodes 2 and 3, and further tests cover sub-step
 * counts, baseflow supplied in part, over-drying and rounding. The baseflow field of the state is
 * both input and output, in different units, so it has to be set again before each step. Soil
 * changes count only once the type constants have been made anew.
 */
#include "soil/soil_cell_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "column_fixture.h"

namespace {

// The fields are filled by position in the cases below, so a new field in the middle would shift
// the values behind it. Transpiration and evaporation are potential amounts in mm.
struct cell_case {
    const char* name;
    std::vector<double> theta;  // layers 1..6 of 0.25 m
    float G;
    float input;  // mm per step
    float transpiration, evaporation;
    float baseflow;  // m/s; with the groundwater model
    bool groundwater_model;
    float snow;  // solid snow storage [mm], 0: no snow grid
    double ksat;
};

// A cell's state over the fixture's levels: the table at level G, the
// given distance to it, θ in its layer at 0.25 m of suction.
fq::soil_cell_state CellState(const fqtest::column_fixture& f, std::vector<float>& theta, std::vector<float>& heads,
                              std::vector<float>& q, float G, float distance) {
    fq::soil_cell_state st;
    st.g = f.g.data();
    st.theta = theta.data();
    st.heads = heads.data();
    st.q_down = q.data();
    st.groundwater_level = G;
    st.groundwater_distance = distance;
    st.theta_u = static_cast<float>(f.soil.ThetaFromSuction(static_cast<int>(G), 0.25));
    return st;
}

// One cell of six layers over one hour: storage change = input - direct
// runoff (groundwater at the surface included) - interflow (drains
// included) - transpiration and soil evaporation - baseflow supplied.
struct CellStep : ::testing::TestWithParam<int> {
    struct outcome {
        double imbalance = 0.0;
        fq::soil_cell_result result;
        fq::soil_cell_state state;  // its vectors gone with the run
        std::vector<float> theta;
        std::string messages;
        float transpiration[2] = {0.0f, 0.0f};
    };

    // Runs the steps on one state, so later steps start from what earlier ones left. The reported
    // imbalance is the largest of any step, while the result and transpiration are those of the
    // last.
    static outcome Run(const cell_case& k, int methode, int steps = 1) {
        fqtest::column_fixture f(6, 0.25);
        for (int l = 0; l <= 6; ++l) f.soil.ksat[l] = k.ksat;
        // Conductivity falls with depth: the upper layers shed interflow.
        for (int l = 4; l <= 6; ++l) f.soil.ksat[l] = k.ksat / 10.0;
        // Made again because the fixture's own constants do not know the conductivities just set.
        f.s = fq::MakeSoilTypeConstants(f.soil, 6);
        std::vector<float> theta(7), heads(7), q(7, 0.0f);
        theta[0] = 0.45f;
        heads[0] = f.g[0];
        for (int l = 1; l <= 6; ++l) {
            theta[l] = static_cast<float>(k.theta[l - 1]);
            // Head is the elevation of the layer's middle less its suction. Content and head must
            // agree at the start, and index 0, the surface, is set apart above.
            heads[l] = static_cast<float>((f.g[l - 1] + f.g[l]) / 2.0 - f.soil.SuctionFromTheta(l, theta[l]));
        }
        fq::step_settings set;
        set.methode = methode;
        set.dt_minutes = 60.0;
        set.min_dynamic_step = 60.0;
        set.column.groundwater_model = k.groundwater_model;
        set.column.cellsize = 100.0;
        fq::soil_cell_input in(1);
        in.water_input = k.input;
        in.has_snow = k.snow > 0.0f;
        in.snow_solid = k.snow;
        in.snow_runoff_fraction = 0.3f;
        in.pot_evaporation = k.evaporation;
        in.pot_transpiration = {k.transpiration, k.transpiration};
        in.vegetation[1] = {true, 1.0f, 10.0f, 0.95f, 0.5f, 0.6f, 0.8f};
        in.Q0 = 0.05f;
        in.inverse_recession = 1.0f;
        in.channel_density = 0.5f;
        in.tan_beta = 0.2f;
        const int G = static_cast<int>(k.G);
        // The table starts 0.1 m above the bottom of layer G: with G = 5 that is -1.25 + 0.1 =
        // -1.15 m from the surface.
        fq::soil_cell_state st =
            CellState(f, theta, heads, q, k.G, static_cast<float>(f.g[G] + 0.1 - f.g[0]));

        outcome o;
        std::ostringstream messages;
        for (int step = 0; step < steps; ++step) {
            double before = 0.0;
            // A content times 250 mm of layer is mm of water. The sum is taken in double so that
            // adding six layers does not blur a tolerance of 1e-3 mm.
            for (int l = 1; l <= 6; ++l) before += theta[l] * 250.0;
            // Goes in as a rate in m/s and comes back as mm over the step, so the result of one
            // step must not be fed to the next.
            st.baseflow = k.baseflow;
            o.result = fq::StepSoilCell(f.c, f.s, set, in, st, o.transpiration, &messages);
            double after = 0.0;
            for (int l = 1; l <= 6; ++l) after += theta[l] * 250.0;
            const fq::soil_cell_result& r = o.result;
            // Baseflow supplied is positive and lowers the storage, delivered baseflow is negative
            // and raises it: a delivery of 10 mm adds 10 here. transpiration[0] is the total, soil
            // evaporation included.
            const double balance = k.input - r.directflow - r.interflow - o.transpiration[0] - st.baseflow;
            o.imbalance = std::max(o.imbalance, std::fabs(after - before - balance));
        }
        o.state = st;
        // The local vectors end with this call, so the contents are copied out for the tests to
        // read.
        o.theta = theta;
        o.messages = messages.str();
        return o;
    }
};

const char* const kStopped = "alternating wet and dry layers stop after 100 iterations";

// Baseflow is written as mm per hour over 3.6e6, that is 1000 mm per m times 3600 s, so -10 /
// 3.6e6 m/s delivers 10 mm in the step. In the gravel case 0.25 m over 1e-2 m/s takes 25 s, and
// the 60 s minimum holds the hour to 60 sub-steps.
const cell_case kCases[] = {
    {"heavy rain on a dry column", {0.15, 0.15, 0.15, 0.15, 0.45, 0.45}, 5.0f, 30.0f, 0.3f, 0.2f, 0, false, 0, 1e-5},
    {"drizzle on a stressed column", {0.08, 0.1, 0.12, 0.2, 0.45, 0.45}, 5.0f, 0.5f, 0.5f, 0.3f, 0, false, 0, 1e-5},
    {"a wet column drains to the table", {0.42, 0.42, 0.4, 0.45, 0.45, 0.45}, 4.0f, 2.0f, 0.1f, 0.1f, 0, false, 0,
     1e-5},
    {"a cloudburst on a fast soil", {0.2, 0.2, 0.2, 0.2, 0.2, 0.45}, 6.0f, 80.0f, 0.1f, 0.1f, 0, false, 0, 1e-3},
    {"delivered baseflow fills the column", {0.3, 0.3, 0.3, 0.3, 0.4, 0.45}, 6.0f, 1.0f, 0.2f, 0.1f,
     -10.0f / 3.6e6f, true, 0, 1e-5},
    {"saturated to the surface, baseflow delivered", {0.45, 0.45, 0.45, 0.45, 0.45, 0.45}, 1.0f, 3.0f, 0.2f, 0.1f,
     -1e-6f, true, 0, 1e-5},
    {"baseflow drawn by the groundwater model", {0.35, 0.35, 0.4, 0.45, 0.45, 0.45}, 4.0f, 0.0f, 0.2f, 0.1f,
     5.0f / 3.6e6f, true, 0, 1e-5},
    {"a torrent on gravel in 60 sub-steps", {0.2, 0.2, 0.2, 0.2, 0.2, 0.45}, 6.0f, 200.0f, 0.1f, 0.1f, 0, false, 0,
     1e-2},
    {kStopped, {0.1, 0.45, 0.1, 0.45, 0.1, 0.45}, 6.0f, 50.0f, 0.1f, 0.1f, 0, false, 0, 3e-3},
    {"rain on a column at residual content", {0.06, 0.06, 0.06, 0.06, 0.06, 0.45}, 6.0f, 100.0f, 0.1f, 0.1f, 0,
     false, 0, 1e-3},
    {"an over-full top layer pushes water out at the surface", {0.46, 0.45, 0.45, 0.45, 0.45, 0.45}, 1.0f, 0.0f,
     0.0f, 0.0f, 0, false, 0, 1e-5},
    {"snow sends a share off directly", {0.2, 0.2, 0.2, 0.2, 0.45, 0.45}, 5.0f, 5.0f, 0.0f, 0.0f, 0, false, 20.0f,
     1e-5},
};

TEST_P(CellStep, WaterIsNeitherCreatedNorLost) {
    const cell_case& k = kCases[GetParam()];
    for (const int methode : {2, 3}) {
        const outcome o = Run(k, methode, 3);
        // Compares addresses, not text, which works because the table holds this very pointer. The
        // iteration limit is expected under methode 2, which takes the hour as one sub-step.
        if (k.name == kStopped && methode == 2) {
            EXPECT_EQ(o.result.iterations, 100);
        }
        EXPECT_LT(o.imbalance, 1e-3) << k.name << ", methode " << methode << ", " << o.result.iterations
                                     << " iterations, " << o.result.substeps << " sub-steps";
        for (int l = 1; l <= 6; ++l) EXPECT_GE(o.theta[l], 0.0f) << k.name;
        // The table has to stay within the six layers and at or below the surface, where the
        // distance is 0.
        EXPECT_GE(o.state.groundwater_level, 1.0f);
        EXPECT_LE(o.state.groundwater_level, 6.0f);
        EXPECT_LE(o.state.groundwater_distance, 0.0f);
    }
}

// Test names may hold only letters, digits and underscores, so the index is used instead of the
// case's own description.
INSTANTIATE_TEST_SUITE_P(Cases, CellStep, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& i) { return "case" + std::to_string(i.param); });

TEST(CellStepSubsteps, MethodeThreeBoundsTheSubstepByTheFastestLayerAboveTheTable) {
    fqtest::column_fixture f(6, 0.25);
    fq::step_settings set;
    set.methode = 3;
    set.dt_minutes = 60.0;
    set.min_dynamic_step = 60.0;
    const float theta[] = {0.45f, 0.2f, 0.2f, 0.2f, 0.2f, 0.45f, 0.45f};
    // With input every layer counts as saturated: dz/Ks = 25000 s > 3600 s.
    EXPECT_EQ(fq::SubstepCount(f.s, set, 1.0f, theta, 5.0f), 1);
    // 0.25 m over 1e-3 m/s takes 250 s, and 3600 / 250 = 14.4 is rounded up to 15 so that no
    // sub-step exceeds it. The constants must be made again for the new conductivity to count.
    f.soil.ksat.assign(7, 1e-3);
    f.s = fq::MakeSoilTypeConstants(f.soil, 6);
    EXPECT_EQ(fq::SubstepCount(f.s, set, 1.0f, theta, 5.0f), 15);  // 250 s
    // Without input the layers' own conductivity; the minimum bounds it.
    const int dry = fq::SubstepCount(f.s, set, 0.0f, theta, 5.0f);
    EXPECT_LT(dry, 15);
    // A minimum longer than the hour leaves one sub-step, although the layers would ask for 15.
    set.min_dynamic_step = 7200.0;
    EXPECT_EQ(fq::SubstepCount(f.s, set, 1.0f, theta, 5.0f), 1);
    set.methode = 2;
    // With the minimum gone, the single sub-step can only come from methode 2 itself.
    set.min_dynamic_step = 0.0;
    EXPECT_EQ(fq::SubstepCount(f.s, set, 1.0f, theta, 5.0f), 1);
}

TEST(CellStepSubsteps, BaseflowIsWhatTheSubstepsSupplied) {
    // A column that gives less than the groundwater model asks: the grid
    // holds the water given over the step, however many sub-steps.
    cell_case k{"", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, 6.0f, 0.0f, 0.0f, 0.0f, 1e-4f, true, 0, 1e-3};
    for (const int methode : {2, 3}) {
        const CellStep::outcome o = CellStep::Run(k, methode);
        EXPECT_LT(o.imbalance, 1e-3) << methode;
        EXPECT_GT(o.state.baseflow, 0.0f);
        // 1e-4 m/s over 3600 s is 360 mm asked for. Less must come back, as the state reports the
        // water supplied and not the demand.
        EXPECT_LT(o.state.baseflow, 1e-4f * 3.6e6f) << methode;
    }
}

TEST(CellStepEvaporation, AColumnDriedBelowZeroByTheSoilEvaporationIsReportedAndMended) {
    // A demand far beyond what layer 1 holds: the uptake leaves too little
    // for the evaporation worked out before it.
    cell_case k{"", {0.15, 0.3, 0.3, 0.3, 0.45, 0.45}, 5.0f, 0.0f, 144.0f, 72.0f, 0, false, 0, 1e-5};
    // Layer 1 holds 0.15 * 250 = 37.5 mm, against 144 mm of transpiration and 72 mm of evaporation
    // asked for.
    const CellStep::outcome o = CellStep::Run(k, 2);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // prefix ends in the minus sign, which makes sure the reported content was negative.
    EXPECT_EQ(o.messages.rfind("attention: bad theta is calculated in after taking evaporation from row 0, col 0,layer "
                               "1, Theta-value -",
                               0),
              0u)
        << o.messages;
    EXPECT_GE(o.theta[1], 0.0f);
    // Mending the content must not make water: the balance has to close with the mended value.
    EXPECT_LT(o.imbalance, 1e-3);
}

}  // namespace

namespace {

struct saturated_case {
    double theta_sat;
    float G;         // groundwater layer; 1: saturated to the surface
    float input;     // mm per step
    float baseflow;  // m/s, negative: delivered by the groundwater model
};

// θsat whose single-precision value lies below (0.45) and above (0.43) it.
const saturated_case kSaturated[] = {
    {0.45, 1.0f, 1.0f, -1e-7f}, {0.43, 1.0f, 1.0f, -1e-7f}, {0.45, 4.0f, 2.0f, -2e-7f},
    {0.43, 4.0f, 2.0f, -2e-7f}, {0.45, 3.0f, 0.5f, 1e-7f},  {0.43, 3.0f, 0.5f, 1e-7f},
};

TEST(CellStepSaturated, SaturatedLayersNeitherGainNorLoseTheirRounding) {
    for (const saturated_case& k : kSaturated) {
        // If the value survived the trip through single precision there would be no rounding to
        // lose and the case would prove nothing.
        ASSERT_NE(static_cast<double>(static_cast<float>(k.theta_sat)), k.theta_sat);
        // Six layers of 0.5 m, saturated from layer G down.
        fqtest::column_fixture f(6, 0.5);
        f.soil.theta_sat.assign(7, k.theta_sat);
        // The tables depend on theta_sat, so they are built again before the constants and before
        // any suction is looked up.
        for (int l = 0; l <= 6; ++l) f.soil.BuildVanGenuchtenTables(l);
        f.s = fq::MakeSoilTypeConstants(f.soil, 6);
        const int G = static_cast<int>(k.G);
        std::vector<float> theta(7), heads(7), q(7, 0.0f);
        theta[0] = static_cast<float>(k.theta_sat);
        heads[0] = f.g[0];
        for (int l = 1; l <= 6; ++l) {
            // With G = 1 no layer is above the table and the whole column starts saturated.
            theta[l] = static_cast<float>(l < G ? 0.3 : k.theta_sat);
            heads[l] = static_cast<float>((f.g[l - 1] + f.g[l]) / 2.0 - f.soil.SuctionFromTheta(l, theta[l]));
        }
        fq::step_settings set;
        set.column.groundwater_model = true;
        set.column.cellsize = 100.0;
        fq::soil_cell_input in(1);
        in.water_input = k.input;
        in.channel_density = 0.5f;
        in.tan_beta = 0.2f;
        // Here the table stands at the top of layer G, which makes the whole of that layer
        // saturated: the distance is 0 for G = 1 and -1.5 m for G = 4.
        fq::soil_cell_state st = CellState(f, theta, heads, q, k.G, f.g[G - 1] - f.g[0]);
        float transpiration[2] = {0.0f, 0.0f};
        double imbalance = 0.0, moved = 0.0;
        for (int step = 0; step < 1000; ++step) {
            double before = 0.0;
            for (int l = 1; l <= 6; ++l) before += theta[l] * 500.0;
            st.baseflow = k.baseflow;
            const fq::soil_cell_result r = fq::StepSoilCell(f.c, f.s, set, in, st, transpiration, nullptr);
            double after = 0.0;
            for (int l = 1; l <= 6; ++l) after += theta[l] * 500.0;
            // Summed with its sign: errors that go both ways cancel, while a small loss at each
            // step adds up. 0.45 in single precision is about 1.2e-8 low, 6e-6 mm in a 500 mm
            // layer, or 0.006 mm over the thousand steps.
            imbalance += after - before - (k.input - r.directflow - r.interflow - transpiration[0] - st.baseflow);
            moved += k.input + std::fabs(st.baseflow);
        }
        // The bound grows with the water moved: an input of 1 mm per step makes at least 1000 mm,
        // which allows about 0.001 mm.
        EXPECT_LT(std::fabs(imbalance), 1e-6 * moved)
            << "theta_sat " << k.theta_sat << ", G " << k.G << ": " << imbalance << " mm of " << moved << " mm";
    }
}

}  // namespace
