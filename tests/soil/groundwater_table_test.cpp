/*
 * Checks how the groundwater table and the water in the layers follow a baseflow rate over one
 * sub-step. A positive rate drains the column and a negative one delivers water to it.
 * UpdateGroundwaterTable changes the column in place, writes the rate it could meet back into the
 * cell and also returns it, so each test compares that rate with the change in storage or with a
 * formula.
 */
#include "soil/groundwater_table.h"

#include <gtest/gtest.h>

#include "column_fixture.h"

namespace {

using fqtest::column_fixture;

// The groundwater model sets the baseflow rate; one sub-step of an hour.
fq::column_settings WithGroundwaterModel() {
    fq::column_settings set;
    set.groundwater_model = true;
    return set;
}

TEST(GroundwaterTable, AFallingTableSkipsLayersAtFieldCapacityAndDrainsNoLayerBelowIt) {
    column_fixture f(6, 0.25);
    const double fc = f.s.theta_fc[4];
    f.Theta({0.3, 0.3, fc, fc, 0.45, 0.45});
    f.c.groundwater_level = 4.0f;
    // Over 3600 s the small rate asks for 3.6 mm, which layer 5 can give. The large one asks for
    // 3600 mm, far more than the two wet layers hold, so the table ends in the last layer and the
    // rate is cut.
    const struct {
        float rate;
        int level;
        bool all;
    } cases[] = {{1e-6f, 5, true}, {1e-3f, 6, false}};
    for (const auto& k : cases) {
        // Each case drains its own copy, so the second starts from the same contents as the first.
        column_fixture g = f;
        g.Elevations();
        fq::groundwater_cell cell;
        cell.baseflow = k.rate;
        const double before = g.Storage();
        const fq::groundwater_result r = fq::UpdateGroundwaterTable(g.c, g.s, WithGroundwaterModel(), cell);
        EXPECT_EQ(g.c.groundwater_level, static_cast<float>(k.level)) << k.rate;
        EXPECT_EQ(g.c.theta[3], fc);
        EXPECT_EQ(g.c.theta[4], fc);
        for (int l = 5; l <= 6; ++l) EXPECT_GE(g.c.theta[l], g.s.theta_fc[l] - 1e-15) << k.rate;
        // The rate left is what the layers gave.
        EXPECT_NEAR(before - g.Storage(), r.supplied * 3600.0 * 1000.0, 1e-9) << k.rate;
        EXPECT_EQ(cell.baseflow, static_cast<float>(r.supplied));  // the grid keeps the rate given
        if (k.all) EXPECT_NEAR(r.supplied, k.rate, 1e-12);
        else EXPECT_LT(r.supplied, k.rate);
        EXPECT_LE(g.c.groundwater_distance, 0.0f);
        // The table must not lie below the bottom of the layer that is said to hold it.
        EXPECT_GE(g.c.g[0] + g.c.groundwater_distance, g.c.g[k.level]);
    }
}

TEST(GroundwaterTable, DeliveredBaseflowRaisesTheTableOrRunsOffAtASaturatedSurface) {
    // Layer 6 has 2.5 mm of room: 4 mm fill it and rise into layer 5.
    column_fixture f(6, 0.25);
    f.Theta({0.3, 0.3, 0.3, 0.3, 0.44, 0.44});
    f.c.groundwater_level = 6.0f;
    fq::groundwater_cell cell;
    cell.baseflow = static_cast<float>(-4.0 / 3600.0 / 1000.0);
    double before = f.Storage();
    fq::groundwater_result r = fq::UpdateGroundwaterTable(f.c, f.s, WithGroundwaterModel(), cell);
    EXPECT_EQ(f.c.groundwater_level, 5.0f);
    // Of the 4 mm, 2.5 mm fill layer 6 and the other 1.5 mm raise layer 5 from 0.44 to 0.446.
    EXPECT_NEAR(f.Storage() - before, 4.0, 1e-4);
    // Entry 0 is the water that comes out at the surface, none as long as the layers have room.
    EXPECT_EQ(f.c.gw_inflow_per_layer[0], 0.0);
    EXPECT_NEAR(r.supplied, cell.baseflow, 0.0);
    EXPECT_GT(f.c.groundwater_distance, f.c.g[5] - f.c.g[0]);

    // Saturated to the surface: all of it reaches the surface.
    column_fixture s(4, 0.25);
    s.Theta({0.45, 0.45, 0.45, 0.45});
    s.c.groundwater_level = 1.0f;
    // A fresh cell, so that nothing the first call wrote carries over.
    cell = fq::groundwater_cell{};
    cell.baseflow = -1e-6f;
    before = s.Storage();
    r = fq::UpdateGroundwaterTable(s.c, s.s, WithGroundwaterModel(), cell);
    EXPECT_NEAR(s.c.gw_inflow_per_layer[0], 1e-6, 1e-12);
    EXPECT_EQ(s.Storage(), before);
    EXPECT_EQ(s.c.groundwater_level, 1.0f);
    EXPECT_EQ(s.c.groundwater_distance, 0.0f);
}

TEST(GroundwaterTable, WithoutTheGroundwaterModelTheBaseflowFollowsTheTable) {
    column_fixture f(4, 0.25);
    f.Theta({0.3, 0.3, 0.45, 0.45});
    f.c.groundwater_level = 3.0f;
    f.c.groundwater_distance = -0.5f;
    fq::groundwater_cell cell;
    cell.Q0 = 0.1f;
    cell.inverse_recession = 2.0f;
    cell.substeps = 1;
    const fq::groundwater_result r = fq::UpdateGroundwaterTable(f.c, f.s, fq::column_settings{}, cell);
    // Q0 * exp(inverse_recession * distance) = 0.1 * exp(2 * -0.5) = 0.0368 mm per hour, and
    // dividing by 3.6e6 turns it into about 1.02e-8 m/s.
    EXPECT_NEAR(r.supplied, 0.1 * std::exp(-1.0) / 3.6e6, 1e-12);
}

}  // namespace
