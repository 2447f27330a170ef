/*
 * Checks that soil columns iterated side by side in lanes end with exactly the bits that
 * IterateColumn gives each one alone. Two equal sets of random columns are built from the same
 * seed; one goes through the scalar iteration, the other through the engine. After Begin, free
 * lanes are loaded, Step advances the loaded ones and returns a mask of those that ended, and
 * Store yields the iteration count of each before its lane is loaded again. Counts, columns and
 * river records are then compared pair by pair.
 */
#include "soil/column_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/soil_class.h"
#include "framework/riverflow_table.h"
#include "soil/lane_lookup.h"
#include "soil/richards_solver.h"
#include "support/van_genuchten_soil.h"

namespace {

constexpr int kLayers = 10;

// Compares the bytes instead of using ==, which would accept 0.0 for -0.0 and reject a NaN even
// against an identical one.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A soil of 10 layers of dz m, less permeable below layer 5 so that layer
// 5 drains laterally; a maxratio of 10 makes the limit of neighbouring
// conductivities bite.
soil_class Soil(double dz, double alpha, double n, double maxratio) {
    soil_class s = fqtest::VanGenuchtenSoil(kLayers, dz);
    for (int l = 0; l <= kLayers; ++l) {
        // Layer 7 differs from its neighbours, so a lookup in the wrong layer's table would show
        // in the results.
        s.alpha[l] = l == 7 ? 2.0 * alpha : alpha;
        s.Par_n[l] = n;
        // For n = 1.5 this gives m = 1/3; for n = 0.8 it gives m = -0.25, and the negative sign is
        // what turns the retention curve round.
        s.Par_m[l] = 1.0 - 1.0 / n;
        if (l >= 6) s.ksat[l] = 2e-6;
        // The tables have to be built again after the parameters are changed, or they would still
        // describe the soil VanGenuchtenSoil returned.
        s.BuildVanGenuchtenTables(l);
    }
    s.maxratio = maxratio;
    return s;
}

// Columns set up for their iteration: each its own elevations and river
// record, contents from dry to saturated, water tables from above the
// first layer to below the last, rain or evaporation at the top, roots,
// drains and a clay layer in some.
struct column_set {
    // The soil has to be declared before s, because members are initialised in this order and s is
    // made from it.
    soil_class soil;
    fq::soil_type_constants s;
    fq::column_settings set;
    std::deque<std::vector<float>> g;
    // A deque keeps its elements in place as it grows, and the columns hold pointers to these
    // records; a growing vector would leave them dangling. For the same reason a copied set would
    // still point to the records of its source.
    std::deque<riverflow_record> records;
    std::vector<fq::soil_column> columns;

    // Equal arguments and an equal seed give equal sets, since every draw comes from the one
    // generator in a fixed order. Adding or moving a draw changes all the columns that follow, and
    // with them the numbers of iterations and bisections the tests rely on.
    column_set(int count, double dz, double alpha, double n, double maxratio, fq::column_settings settings,
               double dt, unsigned seed)
        : soil(Soil(dz, alpha, n, maxratio)), s(fq::MakeSoilTypeConstants(soil, kLayers)), set(settings) {
        std::mt19937_64 random(seed);
        const auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
        const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
        for (int i = 0; i < count; ++i) {
            std::vector<float>& e = g.emplace_back(kLayers + 1);
            e[0] = static_cast<float>(400.0 + u(0.0, 50.0));
            for (int k = 1; k <= kLayers; ++k) e[k] = e[k - 1] - static_cast<float>(dz);
            fq::soil_column& c = columns.emplace_back(kLayers, 1);
            c.SetElevations(e.data());
            c.dt = dt;
            c.F = 1000.0 * dt;
            const int G = pick(0, kLayers);
            // About a third of the levels are whole numbers, the others lie up to 0.99 above one.
            c.groundwater_level = static_cast<float>(G) + (pick(0, 2) == 0 ? 0.0f : static_cast<float>(u(0.0, 0.99)));
            const int top = std::max(G - 1, 0);
            // Distances are negative downwards. For G = 4 and layers of 0.2 m the table falls
            // between -0.6 and -0.8 m, within layer 4; G = 0 uses the range of layer 1.
            c.groundwater_distance = e[top] - e[0] - static_cast<float>(u(0.0, dz));
            c.theta[0] = 0.45;
            for (int k = 1; k <= kLayers; ++k) {
                // Layers from G downwards are saturated, so G = 0 saturates the whole column.
                const double wet = k >= G ? 1.0 : u(0.0, 1.0);
                // Values above 0.97 snap to the stored saturation, so exactly saturated layers
                // also occur above the water table. Below that the content runs from 0.06 upwards,
                // with 0.25 for wet = 0.5.
                c.theta[k] = wet > 0.97 ? s.theta_sat_stored[k] : 0.06 + 0.38 * wet;
            }
            // Index 0 has no layer of its own and borrows the centre and the retention curve of
            // layer 1, with its own content of 0.45.
            for (int k = 0; k <= kLayers; ++k)
                c.h[k] = c.centre[k == 0 ? 1 : k] - soil.SuctionFromTheta(k == 0 ? 1 : k, c.theta[k]);
            // Has to follow the filling of theta, from which the iteration's working contents are
            // set.
            c.StartSubstep();
            const int weather = pick(0, 3);
            // Four equally likely kinds of weather: none, rain up to 3e-6 m/s (10.8 mm/h), rain up
            // to 3e-5 m/s (108 mm/h), and evaporation, which is negative, up to 1e-7 m/s.
            c.input_rate = weather == 0 ? 0.0 : weather == 1 ? u(0.0, 3e-6) : weather == 2 ? u(0.0, 3e-5) : -u(0.0, 1e-7);
            c.deepest_root_layer = pick(1, 6);
            c.channel_density = static_cast<float>(u(0.0, 2.0));
            c.tan_beta = static_cast<float>(u(0.0, 1.5));
            // Three columns in four get -1, no drain level, so drained and undrained columns share
            // the lanes.
            c.drainage_level = pick(0, 3) == 0 ? pick(1, 6) : -1;
            c.drain_spacing = u(5.0, 30.0);
            c.clay_layer = pick(0, 4) == 0 ? pick(1, kLayers) : 0;
            c.river.depth = pick(0, 2) == 0 ? 0.0 : u(0.2, 1.8);
            c.river.width = u(1.0, 10.0);
            c.river.kolmation = pick(0, 4) == 0 ? 0.0 : u(1e-7, 1e-5);
            riverflow_record& r = records.emplace_back();
            r.flowm3s = pick(0, 2) == 0 ? 0.0 : u(0.0, 3.0);
            r.speed = u(0.1, 1.0);
            // Only from interaction 2 on, where rivers also infiltrate, does a column get a record
            // to write its river loss to.
            c.river.record = set.surface_water_interaction >= 2 ? &r : nullptr;
        }
    }
};

// Every byte the iteration leaves in a column.
void ExpectSameColumn(const fq::soil_column& a, const fq::soil_column& b, const std::string& what) {
    int wrong = 0;
    const auto same = [&](double x, double y, const char* name, int k) {
        // Each difference is counted but only the first three are printed, so a column gone wrong
        // altogether does not flood the output. The count is checked at the end.
        if (!SameBits(x, y) && ++wrong <= 3) ADD_FAILURE() << what << ": " << name << "[" << k << "] " << x << " / " << y;
    };
    for (int k = 0; k <= a.n; ++k) {
        same(a.theta[k], b.theta[k], "theta", k);
        same(a.theta_mid[k], b.theta_mid[k], "theta_mid", k);
        same(a.theta_work[k], b.theta_work[k], "theta_work", k);
        same(a.h[k], b.h[k], "h", k);
        same(a.q[k], b.q[k], "q", k);
        same(a.interflow_per_layer[k], b.interflow_per_layer[k], "interflow", k);
        same(a.drain_share[k], b.drain_share[k], "drain_share", k);
        same(a.river_inflow_per_layer[k], b.river_inflow_per_layer[k], "river_inflow", k);
        same(a.exfiltration_per_layer[k], b.exfiltration_per_layer[k], "exfiltration", k);
    }
    // Only the entries up to suction_start_last are compared; that the last index itself agrees is
    // checked below.
    for (int k = 1; k <= a.suction_start_last; ++k) same(a.suction_start[k], b.suction_start[k], "suction_start", k);
    same(a.psi_mean, b.psi_mean, "psi_mean", 0);
    same(a.river_infiltration_rate, b.river_infiltration_rate, "river_infiltration_rate", 0);
    same(a.exfiltration_rate, b.exfiltration_rate, "exfiltration_rate", 0);
    same(a.river.reserved, b.river.reserved, "reserved", 0);
    EXPECT_EQ(a.suction_start_last, b.suction_start_last) << what;
    EXPECT_EQ(a.iterations_done, b.iterations_done) << what;
    EXPECT_EQ(a.bisection_rounds, b.bisection_rounds) << what;
    EXPECT_EQ(wrong, 0) << what;
}

struct lanes_case {
    const char* name;
    double dz, alpha, n, maxratio, dt;
    bool groundwater_model, drains;
    int interaction;
};

TEST(ColumnLanes, GiveEveryColumnTheBytesOfItsOwnIterationWhicheverLaneAndWhenever) {
    const lanes_case cases[] = {
        {"hourly loam", 0.2, 2.0, 1.5, 1000.0, 3600.0, false, false, 0},
        {"hourly, drains and conductivities limited", 0.2, 2.0, 1.5, 10.0, 3600.0, false, true, 0},
        {"daily sub-steps of a clay", 0.15, 0.8, 1.09, 1000.0, 86400.0 / 6.0, false, false, 0},
        {"sandy loam exfiltrating into rivers", 0.3, 7.5, 1.89, 1000.0, 3600.0, true, false, 1},
        {"rivers infiltrating too", 0.2, 3.6, 1.56, 1000.0, 3600.0, true, true, 2},
        // Water contents that rise with the suction: the tables are searched
        // point by point, and each column takes its iteration alone.
        {"contents rising with the suction", 0.2, 2.0, 0.8, 1000.0, 3600.0, false, false, 0},
    };
    for (const lanes_case& t : cases) {
        fq::column_settings set;
        set.groundwater_model = t.groundwater_model;
        set.surface_water_interaction = t.interaction;
        set.drains = t.drains;
        set.k_sat_clay = 1e-8;
        set.cellsize = 100.0;
        // The scalar iteration on one set, the lanes on an equal other.
        column_set scalar(203, t.dz, t.alpha, t.n, t.maxratio, set, t.dt, 11), lanes(203, t.dz, t.alpha, t.n,
                                                                                      t.maxratio, set, t.dt, 11);
        // Without the vector unit every case is the last one's.
        if (t.n < 1.0) {
            // A negative m rules out the lanes on any machine. The engine must still accept these
            // columns and return the scalar results.
            EXPECT_FALSE(fq::column_lanes::Usable(lanes.s, lanes.set));
        }
        std::vector<int> expected;
        for (fq::soil_column& c : scalar.columns) expected.push_back(fq::IterateColumn(c, scalar.s, scalar.set));

        fq::column_lanes engine(kLayers);
        engine.Begin(lanes.s, lanes.set);
        // No iteration count is -1, so a column that was never stored shows up as a mismatch.
        std::vector<int> got(lanes.columns.size(), -1);
        int lane_column[fq::column_lanes::kLanes] = {};
        std::size_t next = 0;
        for (;;) {
            // Free lanes take the next columns, while the others go on.
            for (int l = 0; l < fq::column_lanes::kLanes && next < lanes.columns.size(); ++l)
                if (!(engine.Loaded() >> l & 1u)) {
                    lane_column[l] = static_cast<int>(next);
                    // Store later gets only the lane number yet fills this column, so the columns
                    // must stay where they are between Load and Store.
                    engine.Load(l, lanes.columns[next++]);
                }
            if (engine.Loaded() == 0) break;
            const unsigned ended = engine.Step();
            // Results are collected before the next round of loading, while lane_column still
            // names the column that ended.
            for (int l = 0; l < fq::column_lanes::kLanes; ++l)
                if (ended >> l & 1u) got[static_cast<std::size_t>(lane_column[l])] = engine.Store(l);
        }
        int iterations = 0, bisected = 0;
        for (std::size_t i = 0; i < lanes.columns.size(); ++i) {
            const std::string what = std::string(t.name) + ", column " + std::to_string(i);
            EXPECT_EQ(got[i], expected[i]) << what;
            ExpectSameColumn(lanes.columns[i], scalar.columns[i], what);
            // The river loss is written through the pointer into the record, outside the column,
            // so ExpectSameColumn does not see it.
            EXPECT_TRUE(SameBits(lanes.records[i].river_infiltration, scalar.records[i].river_infiltration)) << what;
            iterations += expected[i];
            bisected += scalar.columns[i].bisection_rounds > 0;
        }
        // The cases reach what they are for.
        if (t.n >= 1.0) {
            // Guards against random columns that all converge at once: 600 iterations over 203
            // columns are about three each, and more than ten columns must have needed bisection.
            EXPECT_GT(bisected, 10) << t.name;
            EXPECT_GT(iterations, 600) << t.name;
        }
    }
}

TEST(ColumnLanes, ALaneTakesNewColumnsWhileALongIterationGoesOn) {
    if (!fq::LanesSupported()) GTEST_SKIP() << "no vector unit for the lanes on this machine";
    fq::column_settings set;
    set.cellsize = 100.0;
    column_set scalar(96, 0.15, 0.8, 1.09, 1000.0, set, 86400.0 / 6.0, 5),
        lanes(96, 0.15, 0.8, 1.09, 1000.0, set, 86400.0 / 6.0, 5);
    // Without usable lanes the columns would be iterated alone and nothing would run beside the
    // longest one.
    ASSERT_TRUE(fq::column_lanes::Usable(lanes.s, lanes.set));
    std::vector<int> expected;
    for (fq::soil_column& c : scalar.columns) expected.push_back(fq::IterateColumn(c, scalar.s, scalar.set));
    // The longest iteration into lane 0, then the others shortest first.
    std::vector<std::size_t> order(expected.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return expected[a] < expected[b]; });
    // Moves the last element to the front and keeps the rest in order: counts sorted as 2, 3, 5, 9
    // become 9, 2, 3, 5.
    std::rotate(order.begin(), order.end() - 1, order.end());
    const int longest = expected[order[0]], shortest = expected[order[1]];
    // If the counts were too close together, the other lanes could not finish several columns
    // during the longest iteration.
    ASSERT_GE(longest, 4 * shortest);

    fq::column_lanes engine(kLayers);
    engine.Begin(lanes.s, lanes.set);
    std::vector<int> got(expected.size(), -1);
    std::size_t lane_column[fq::column_lanes::kLanes] = {}, next = 0;
    int beside_longest = 0;  // columns that ended while lane 0 iterated on
    bool longest_on = true;
    for (;;) {
        for (int l = 0; l < fq::column_lanes::kLanes && next < order.size(); ++l)
            if (!(engine.Loaded() >> l & 1u)) {
                // All lanes are free in the first round and are filled from lane 0 upwards, so
                // order[0], the longest, lands in lane 0.
                lane_column[l] = order[next++];
                engine.Load(l, lanes.columns[lane_column[l]]);
            }
        if (engine.Loaded() == 0) break;
        const unsigned ended = engine.Step();
        for (int l = 0; l < fq::column_lanes::kLanes; ++l)
            if (ended >> l & 1u) {
                got[lane_column[l]] = engine.Store(l);
                // Lane 0 is visited first, so columns that end in the same step as the longest are
                // not counted as having ended beside it.
                if (l == 0) longest_on = false;
                else if (longest_on) ++beside_longest;
            }
    }
    // Every other lane took a new column at least once.
    EXPECT_GE(beside_longest, 2 * (fq::column_lanes::kLanes - 1));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string what = "column " + std::to_string(i) + " of " + std::to_string(expected[i]) + " iterations";
        EXPECT_EQ(got[i], expected[i]) << what;
        ExpectSameColumn(lanes.columns[i], scalar.columns[i], what);
    }
}

TEST(ColumnLanes, RefuseAColumnOfAnotherNumberOfLayers) {
    fq::column_settings set;
    const column_set lanes(1, 0.2, 2.0, 1.5, 1000.0, set, 3600.0, 3);
    fq::column_lanes engine(kLayers + 1);
    engine.Begin(lanes.s, lanes.set);
    // Load needs a column it can change, and the set is const, so a copy is offered.
    fq::soil_column c = lanes.columns[0];
    EXPECT_THROW(engine.Load(0, c), std::invalid_argument);
    // The refused column must not leave its lane marked as loaded, or a loop waiting for Loaded to
    // reach zero would go on with it.
    EXPECT_EQ(engine.Loaded(), 0u);
}

}  // namespace
