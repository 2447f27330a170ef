/*
 * Covers the soil model's behaviour around its real work: switched off, active but without its
 * runoff arrays, and with a full grid table. The tests construct the model directly on the shared
 * submodel context after Use has set the module switch. They follow the constructor's status, the
 * entries it makes in the grid table and what Release takes out again.
 */
#include "soil/unsatzon.h"

#include <gtest/gtest.h>

#include <sstream>

#include "framework/tracer_info.h"
#include "support/run_program.h"
#include "support/submodel_context.h"
#include "support/thrown_code.h"

namespace {

using SoilFixture = fqtest::submodel_fixture;

TEST_F(SoilFixture, SwitchedOffModelRegistersItsSharedGridsAndHandsOnNothing) {
    Use(0);
    int status = -1;
    unsatzonmodellklasse soil(status, os, nullptr, 100, "unsatzon_model", model->ctx, nullptr);
    ASSERT_EQ(status, 0);
    // Searching backwards from position 0 can match only at the start, so the banner must be the
    // first output.
    EXPECT_EQ(os.str().rfind("file unsatzon, compiled at ", 0), 0u);
    EXPECT_EQ(soil.control_file, nullptr);

    const int gw = soil.FindGridIndex("GWTableExtern");
    const int theta = soil.FindGridIndex("MeanThetaInRootZone");
    // Index 0 is the answer for an unknown label, as the last check of this test shows, so a
    // registered grid must lie above it.
    ASSERT_GT(gw, 1);
    ASSERT_GT(theta, 1);
    EXPECT_EQ(model->table[gw].G, 0);
    float** t = model->table[theta].grid;
    EXPECT_EQ(t[1][1], fqtest::submodel_model::kNodata);  // outside the domain
    EXPECT_EQ(t[1][2], 0.0f);
    EXPECT_EQ(t[3][3], 0.0f);
    EXPECT_EQ(model->table[gw].grid[2][2], 0.0f);

    // With the module off the driver hands the zone data it gave on.
    EXPECT_EQ(soil.zone_table, model->zones);
    EXPECT_EQ(soil.zone_code_index, model->code_index);
    EXPECT_EQ(soil.number_of_zones, 2);
    EXPECT_EQ(soil.largest_zone_code, 2);

    // Requests groundwater while the module itself stays off, to show that the calls below still
    // do nothing.
    soil.groundwater_switch = 1;
    // Tracers count from 1, so one tracer needs two elements.
    tracer_info tracers[2];
    tracers[1].name = "tri";
    status = -1;
    soil.SetupTracers(status, 1, tracers, nullptr, 100);
    EXPECT_EQ(status, 0);
    soil.CalcMaxPumping();
    // When off, the getters return null quietly, whereas the active model in the next test throws
    // for the same missing array.
    EXPECT_EQ(soil.GetQg(), nullptr);
    EXPECT_EQ(soil.GetQBb(), nullptr);
    EXPECT_EQ(soil.GetKelsqd(), nullptr);
    EXPECT_EQ(soil.GetKelsqi(), nullptr);
    EXPECT_EQ(soil.GetRiverflowTable(), nullptr);
    EXPECT_FALSE(soil.GetStorageFileName().has_value());
    EXPECT_EQ(soil.GetReadGridParameter(), 0);
    soil.SetSurfaceRoutingActive(1);
    EXPECT_EQ(soil.surface_routing_active, 1);  // also while off
    soil.ApplyExternalGWTable(60);
    // Drops the construction banner, so that the comparison below sees only what Step and
    // FlushStatistics print.
    os.str("");
    soil.Step(24, 1, 1, 2000);
    soil.FlushStatistics();
    EXPECT_EQ(os.str(), "");

    soil.Release();
    // Uses the indices found earlier, because the labels can no longer be looked up after the
    // release.
    EXPECT_FALSE(model->table[gw].label);
    EXPECT_FALSE(model->table[theta].label);
    EXPECT_EQ(soil.FindGridIndex("MeanThetaInRootZone"), 0);
}

TEST_F(SoilFixture, ActiveModelWithoutRunoffArraysIsAProgrammersError) {
    Use(1);
    int status = -1;
    unsatzonmodellklasse soil(status, os, nullptr, 100, "unsatzon_model", model->ctx, nullptr);
    // An array that exists but whose row 0 is null, which separates the "Qg[0]" message from the
    // "Qg" one.
    float* no_rows[1] = {nullptr};
    struct Case {
        float** qg;
        bool qbb;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, false, "Qg not initialized (may be, tracer module not linked? -> programmers error!)\n"},
        {no_rows, false, "Qg[0] not initialized (may be, tracer module not linked? -> programmers error!)\n"},
        {nullptr, true, "QBb not initialized (may be, tracer module not linked? -> programmers error!)\n"},
        {no_rows, true, "QBb[0] not initialized (may be, tracer module not linked? -> programmers error!)\n"},
    };
    for (const Case& c : cases) {
        // Both members get the same pointer, and the flag qbb chooses which getter is tested.
        soil.Qg = soil.QBb = c.qg;
        os.str("");
        EXPECT_THROWS_CODE(
            {
                if (c.qbb) soil.GetQBb();
                else soil.GetQg();
            }, 57);
        EXPECT_EQ(os.str(), c.message);
    }
    // The array no_rows is destroyed before soil, so the borrowed pointer is taken back while it
    // is still valid.
    soil.Qg = soil.QBb = nullptr;
}

TEST_F(SoilFixture, NoFreeGridEntryIsError12) {
    Use(0);
    // Labelling an entry is enough to mark it as occupied. Filling starts at 2, above the entries
    // already in use.
    for (int k = 2; k < gridmaxanzahl; ++k) model->table[k].label = "taken";
    int status = -1;
    unsatzonmodellklasse soil(status, os, nullptr, 100, "unsatzon_model", model->ctx, nullptr);
    EXPECT_EQ(status, 12);
    EXPECT_NE(os.str().find("kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"), std::string::npos);
    // Cleared before Release, so that neither it nor the fixture's clean-up meets entries that
    // have a label but no grid.
    for (int k = 2; k < gridmaxanzahl; ++k) model->table[k].label.reset();
    soil.Release();
}

}  // namespace
