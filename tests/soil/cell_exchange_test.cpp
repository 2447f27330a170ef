// The sub-step's exchanges beyond the soil matrix: the pond, macropores,
// silting-up water, clay, drains and irrigation from groundwater.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "cell_run.h"
#include "framework/riverflow_table.h"

namespace {

using fqtest::cell_run;
// One water content per layer; Theta reads t[l - 1] for layers 1 to 6, so a shorter vector would
// be read past its end.
const std::vector<double> kSaturated(6, 0.45);

// With layers of 0.25 m the bottoms lie at 0.25, 0.5, 0.75 m and so on. A depth of 0.5 m still
// belongs to layer 2, while 0.51 m needs layer 3. A depth below the whole 1.5 m column gives the
// last layer, and zero or a negative depth gives 0, meaning no clay layer.
TEST(ClayLayer, IsTheFirstLayerWhoseCumulatedThicknessReachesTheClayDepth) {
    fqtest::column_fixture f(6, 0.25);
    const struct {
        float depth;
        int layer;
    } cases[] = {{0.3f, 2}, {0.5f, 2}, {0.51f, 3}, {0.1f, 1}, {10.0f, 6}, {0.0f, 0}, {-9999.0f, 0}};
    for (const auto& k : cases) EXPECT_EQ(fq::ClayLayer(f.s, k.depth), k.layer) << k.depth;
}

TEST(Ponds, AllInputEntersThePondWhichMeetsTheTranspirationFirst) {
    // A saturated column takes nothing: the demand comes from the pond and
    // leaves the soil's water alone.
    cell_run r(1e-9);
    // With the groundwater in layer 1 and a conductivity of only 1e-9 m/s, about 0.0036 mm could
    // pass in the hour, so nearly the whole change shows in the pond.
    r.Theta(kSaturated, 1.0f);
    r.Ponds(50.0f, 20.0f);
    r.in.pot_transpiration = {0.3f, 0.3f};
    r.in.water_input = 2.0f;
    const cell_run::outcome o = r.Step();
    EXPECT_FLOAT_EQ(o.transpiration[1], 0.3f);
    EXPECT_FLOAT_EQ(o.transpiration[0], 0.3f);
    EXPECT_EQ(o.result.directflow, 0.0f);
    EXPECT_EQ(o.result.infiltration_excess, 0.0f);
    // The pond ends near 20 + 2 - 0.3 = 21.7 mm, well under its 50 mm capacity. What did
    // infiltrate is subtracted rather than taken as zero.
    EXPECT_NEAR(r.st.pond, 20.0 + 2.0 - 0.3 - o.result.total_infiltration, 1e-4);
    EXPECT_LT(o.imbalance, 1e-3);
}

// What is left after infiltration and macropores is compared with the capacity. The cloudburst
// leaves about 2 + 60 = 62 mm, of which 10 mm stay and some 52 mm run off; the full pond passes on
// about 0.5 mm.
TEST(Ponds, RunOffOnlyWhenThePondOverflows) {
    const struct {
        const char* name;
        float input, pond, capacity;
        bool overflow;
    } cases[] = {
        {"a shower stays in the pond", 5.0f, 0.0f, 10.0f, false},
        {"a cloudburst overflows it", 60.0f, 2.0f, 10.0f, true},
        {"a pond without capacity passes everything on", 8.0f, 0.0f, 0.0f, true},
        {"a full pond overflows with a little rain", 0.5f, 10.0f, 10.0f, true},
    };
    for (const auto& k : cases) {
        cell_run r(1e-9);
        r.Theta(kSaturated, 1.0f);
        r.Ponds(k.capacity, k.pond);
        r.in.water_input = k.input;
        const cell_run::outcome o = r.Step();
        const double left = k.pond + k.input - o.result.total_infiltration - o.result.macropore;
        // Even the pond without capacity reports its surplus as directflow, so the infiltration
        // excess has to stay exactly zero in each case.
        EXPECT_EQ(o.result.infiltration_excess, 0.0f) << k.name;
        if (k.overflow) {
            EXPECT_FLOAT_EQ(r.st.pond, k.capacity) << k.name;
            EXPECT_NEAR(o.result.directflow, left - k.capacity, 1e-4) << k.name;
        } else {
            EXPECT_EQ(o.result.directflow, 0.0f) << k.name;
            EXPECT_NEAR(r.st.pond, left, 1e-4) << k.name;
        }
        EXPECT_LT(o.imbalance, 1e-3) << k.name;
    }
}

TEST(Ponds, GroundwaterReachingTheSurfaceFillsThePond) {
    cell_run r(1e-5);
    r.Theta(kSaturated, 1.0f);
    r.set.column.groundwater_model = true;
    r.Ponds(10.0f, 1.0f);
    // A negative baseflow is water delivered upwards. The saturated column has no room for it, so
    // it must come out at the surface and raise the pond from 1 to 4.6 mm, below the capacity of
    // 10 mm.
    r.baseflow = -1e-6f;  // 3.6 mm over the hour
    const cell_run::outcome o = r.Step();
    EXPECT_NEAR(r.st.pond, 1.0 + 3.6, 1e-3);
    EXPECT_EQ(o.result.directflow, 0.0f);
    EXPECT_LT(o.imbalance, 1e-3);
}

// Flag 0 ignores the lake cell and flag 1 heeds it, while flag 2 refuses macropores here even
// though the cell is no lake cell. Under flag 1 an empty pond with 0.5 mm of input stays below 1
// mm and takes water; with 10 mm of input it does not, although it began empty.
TEST(Macropores, LakeCellsWithAPondOfAMillimetreOrMoreTakeNone) {
    // The pond that counts holds the step's input already.
    const struct {
        int lake_flag;
        bool lake_cell;
        float pond, input;
        bool takes;
    } cases[] = {{0, true, 5.0f, 10.0f, true},  {1, true, 5.0f, 10.0f, false}, {1, true, 0.0f, 0.5f, true},
                 {1, true, 0.0f, 10.0f, false}, {1, false, 5.0f, 10.0f, true}, {2, false, 0.0f, 10.0f, false}};
    for (const auto& k : cases) {
        cell_run r(1e-7);
        r.Macropores(1e-7, 1e-5, 0.6);
        r.Ponds(100.0f, k.pond);
        r.set.column.lake_flag = k.lake_flag;
        r.in.lake_cell = k.lake_cell;
        r.in.water_input = k.input;
        const cell_run::outcome o = r.Step();
        EXPECT_EQ(o.result.macropore > 0.0f, k.takes) << k.lake_flag << k.lake_cell << k.pond << " " << k.input;
        EXPECT_LT(o.imbalance, 1e-3);
    }
}

// The case without silting-up water has to come first, because its runoff is the reference for the
// later direct runoff case.
TEST(SiltingUpWater, EntersAsInputOrRunsOffAsTheGridSays) {
    const struct {
        fq::siltingup_water kind;
        bool ponds;
    } cases[] = {{fq::siltingup_water::none, false},          {fq::siltingup_water::water_input, false},
                 {fq::siltingup_water::direct_runoff, false}, {fq::siltingup_water::water_input, true},
                 {fq::siltingup_water::direct_runoff, true}};
    float runoff_alone = 0.0f;
    for (const auto& k : cases) {
        cell_run r(1e-7);
        if (k.ponds) r.Ponds(100.0f, 0.0f);
        r.set.siltingup = k.kind;
        // The 4 mm are set for every kind, so the first case also shows that kind none ignores
        // them; the balance in Step leaves them out there too.
        r.in.siltingup = 4.0f;
        r.in.water_input = 20.0f;
        const cell_run::outcome o = r.Step();
        EXPECT_LT(o.imbalance, 1e-3) << static_cast<int>(k.kind) << k.ponds;
        if (k.kind == fq::siltingup_water::none) runoff_alone = o.result.directflow;
        // As direct runoff the 4 mm bypass the soil, so infiltration stays the same and the runoff
        // grows by the full amount. As water input they compete for infiltration, and only the
        // balance is checked.
        if (k.kind == fq::siltingup_water::direct_runoff && !k.ponds) {
            EXPECT_NEAR(o.result.directflow, runoff_alone + 4.0f, 1e-4);
        }
        if (k.ponds) {
            EXPECT_EQ(o.result.directflow, 0.0f);  // into the pond, whatever the grid
        }
    }
}

// The flag decides only whether the 3.6 mm rising from below are reported as irrigation. The
// balance has no irrigation term, since the same water already enters through the baseflow; adding
// one would count it twice.
TEST(IrrigationFromGroundwater, CountsTheGroundwaterDeliveredToTheColumn) {
    for (const bool from_groundwater : {true, false}) {
        cell_run r(1e-5);
        r.set.column.groundwater_model = true;
        r.baseflow = -1e-6f;
        r.in.irrigation_from_groundwater = from_groundwater;
        const cell_run::outcome o = r.Step();
        EXPECT_NEAR(o.result.irrigation, from_groundwater ? 3.6f : 0.0f, 1e-5);
        EXPECT_LT(o.imbalance, 1e-3);
    }
}

TEST(Drains, EachCellDrainsThroughItsOwnSpacing) {
    float drained[2] = {};
    for (const int i : {0, 1}) {
        cell_run r(1e-6);
        r.Theta({0.42, 0.42, 0.42, 0.45, 0.45, 0.45}, 4.0f);
        // The first run has the drains 20 m apart, the second 40 m, so drained[0] belongs to the
        // denser drains.
        r.Drains(2, i == 0 ? 20.0f : 40.0f);
        r.in.channel_density = 0.0f;  // the drains alone
        const cell_run::outcome o = r.Step();
        drained[i] = o.result.drainage;
        EXPECT_GT(o.result.drainage, 0.0f);
        // Interflow includes the drain flow. With a channel density of zero nothing else
        // contributes, so the two must agree.
        EXPECT_NEAR(o.result.drainage, o.result.interflow, 1e-6);
        EXPECT_LT(o.imbalance, 1e-3);
    }
    // Drain flow falls with the square of the spacing.
    EXPECT_GT(drained[0], 2.0f * drained[1]);
}

// Everything is switched on together so that water handed from one process to another is neither
// lost nor counted twice. Both methods must close the balance for each soil.
TEST(CellBalance, ClosesWithPondsMacroporesDrainsAndClayOn) {
    const struct {
        const char* name;
        std::vector<double> theta;
        float G, input, pond;
        double ksat;
    } cases[] = {
        {"a dry column under a cloudburst", {0.15, 0.15, 0.15, 0.15, 0.45, 0.45}, 5.0f, 60.0f, 3.0f, 1e-5},
        {"a wet column draining", {0.42, 0.42, 0.4, 0.45, 0.45, 0.45}, 4.0f, 2.0f, 0.0f, 1e-5},
        {"a fast soil", {0.2, 0.2, 0.2, 0.2, 0.2, 0.45}, 6.0f, 80.0f, 8.0f, 1e-3},
    };
    for (const auto& k : cases)
        for (const int methode : {2, 3}) {
            cell_run r(k.ksat);
            r.Theta(k.theta, k.G);
            r.set.methode = methode;
            r.Ponds(10.0f, k.pond);
            r.Macropores(2e-6, 1e-5, 0.6);
            r.Drains(2, 10.0f);
            // Four layers reach down to 1.0 m and five to 1.25 m, which puts a depth of 1.2 m in
            // the fifth.
            r.in.clay_depth = 1.2f;  // layer 5
            r.set.column.k_sat_clay = 1e-8;
            r.in.water_input = k.input;
            r.in.pot_transpiration = {0.2f, 0.2f};
            r.in.pot_evaporation = 0.1f;
            // Each step starts from the pond, contents and heads the one before left behind. Step
            // takes the storage anew every time, so an error is reported for the step that made
            // it.
            for (int step = 0; step < 3; ++step) {
                const cell_run::outcome o = r.Step();
                EXPECT_LT(o.imbalance, 1e-3) << k.name << ", methode " << methode << ", step " << step;
                EXPECT_GE(r.st.pond, 0.0f);
                EXPECT_LE(r.st.pond, 10.0f);
            }
        }
}

}  // namespace

namespace {

TEST(CellBalance, ClosesWithTheRiverExchangeAndEverythingElseOn) {
    // Groundwater layer 5 with its table 0.1 m above the layer's bottom
    // (1.15 m down): a bed 0.6 m deep lies above it, one 1.4 m deep below.
    const struct {
        const char* name;
        double bed;
        bool exfiltrates;
    } cases[] = {{"re-infiltration", 0.6, false}, {"exfiltration", 1.4, true}};
    for (const auto& k : cases)
        for (const int methode : {2, 3}) {
            // A fresh reach for each run keeps its loss comparable with the gain of these three
            // steps alone. It is passed by pointer and must outlive the steps.
            riverflow_record reach;
            reach.flowm3s = 5.0;
            reach.speed = 0.5;
            fqtest::cell_run r(1e-4);
            r.set.methode = methode;
            r.set.column.groundwater_model = true;
            r.set.column.surface_water_interaction = 2;
            r.in.river = {k.bed, 5.0, 1e-5, &reach, 0.0};
            r.Ponds(10.0f, 2.0f);
            r.Macropores(2e-6, 1e-5, 0.6);
            r.Drains(2, 10.0f);
            // The clay lies in layer 3, whose bottom at 0.75 m is the first to reach 0.7 m, so it
            // sits between the shallow bed and the water table.
            r.in.clay_depth = 0.7f;
            r.set.column.k_sat_clay = 1e-7;
            r.in.water_input = 15.0f;
            r.in.pot_transpiration = {0.2f, 0.2f};
            r.baseflow = 2e-7f;
            double gained = 0.0;
            for (int step = 0; step < 3; ++step) {
                const fqtest::cell_run::outcome o = r.Step();
                EXPECT_LT(o.imbalance, 1e-3) << k.name << ", methode " << methode << ", step " << step;
                // Checked both ways: the deep bed must draw water from the column in every step,
                // and the shallow one must never do so.
                EXPECT_EQ(o.result.river_exfiltration > 0.0f, k.exfiltrates) << k.name;
                gained += o.result.river_infiltration;
            }
            // The reach lost, in m3 over the steps, what the column gained.
            EXPECT_NEAR(reach.river_infiltration * 3600.0, gained / 1000.0 * 1e4, 1e-3) << k.name;
            // Without this check the comparison above would also hold if no water were exchanged
            // at all, as 0 = 0.
            if (!k.exfiltrates) {
                EXPECT_GT(gained, 0.0) << k.name;
            }
        }
}

}  // namespace
