/*
 * Checks which grids the surface routing registers or takes over, which inputs it refuses and with
 * which code, and what its tracer set-up adds. The tests keep one order: Grids lays out the model,
 * the test changes a grid, a table entry or the section text, Build reads them, and SetUp then
 * works on the travel times and tracers. A refusal shows twice, as a returned code or thrown int
 * and as text in the shared stream os. Release takes the routing's own grids out of the table and
 * leaves the ones it found.
 */
#include <gtest/gtest.h>

#include <string>

#include "lateral/surfrout_fixture.h"
#include "support/thrown_code.h"

namespace {

using fqtest::surfrout_model;
using fqtest::surfrout_section_text;

struct SurfaceRoutingSetUp : fqtest::SurfaceRoutingFixture {};

TEST_F(SurfaceRoutingSetUp, RegistersItsGridsInOrderWithEveryLevelStartingAtZero) {
    // Cell (1, 1) lies outside the domain.
    Grids(std::make_unique<surfrout_model>(4, 5, 1, [](int r, int c) {
        return r == 1 && c == 1 ? surfrout_model::kNodata : 1.0f;
    }));
    ASSERT_EQ(Build(), 0) << os.str();
    const char* const labels[] = {"SurfaceRoutingVelocity", "SurfaceRoutingFluxes", "SurfaceRoutingWeights",
                                  "SurfaceRoutingTotalInput", "Plancurvature", "SurfaceRoutingQIn",
                                  "SurfaceRoutingQOut", "CriticalShearStress"};
    // IndexOf gives 0 for a label that is not in the table, so the position must be above 0 before
    // the other seven are counted from it.
    const int first = model->IndexOf(labels[0]);
    ASSERT_GT(first, 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(model->IndexOf(labels[k]), first + k) << labels[k];
    for (const auto& s : sr->stacks) {
        for (int l = 0; l <= surfaceroutingclass::kStackLevels; ++l) {
            // A cell outside the domain holds nodata on every level, level 0 and level
            // kStackLevels included; only cells inside start at 0.
            EXPECT_EQ(s.levels[1][1][l], surfrout_model::kNodata);
            EXPECT_EQ(s.levels[2][3][l], 0.0f) << l;
            EXPECT_EQ(s.levels[4][5][l], 0.0f) << l;
        }
    }
    EXPECT_EQ(sr->critical_shear.grid[2][2], 0.9f);
    EXPECT_EQ(sr->critical_shear.grid[1][1], surfrout_model::kNodata);
    EXPECT_EQ(sr->water_depth.grid[3][3], 0.0f);
    EXPECT_EQ(model->table[first].last_layer, 10);
    // A plane has no curvature, also on its filled edges.
    EXPECT_EQ(sr->plan_curvature.grid[1][2], 0.0f);
    EXPECT_EQ(sr->plan_curvature.grid[4][5], 0.0f);
    sr->Release();
    for (const char* l : labels) EXPECT_EQ(model->IndexOf(l), 0) << l;
}

TEST_F(SurfaceRoutingSetUp, GridsFoundInTheTableAreUsedUnchangedAndSurviveRelease) {
    Grids();
    // Both values differ from what the routing fills in by itself on a plane, 0.9 for the shear
    // stress and 0 for the curvature, so an overwritten grid would show.
    float** shear = model->Grid("CriticalShearStress", 2.5f);
    float** curvature = model->Grid("Plancurvature", -0.3f);
    ASSERT_EQ(Build(), 0) << os.str();
    // The sign of the index tells who owns a grid: below 0 it was found in the table and Release
    // must leave it, above 0 the routing registered it and removes it.
    EXPECT_LT(sr->critical_shear.index, 0);
    EXPECT_EQ(sr->critical_shear.grid, shear);
    EXPECT_EQ(sr->plan_curvature.grid, curvature);
    EXPECT_EQ(curvature[5][5], -0.3f);
    EXPECT_GT(sr->inflow.index, 0);
    sr->Release();
    EXPECT_EQ(model->Registered("CriticalShearStress"), shear);
    EXPECT_EQ(model->Registered("Plancurvature"), curvature);
    EXPECT_EQ(shear[3][3], 2.5f);
}

TEST_F(SurfaceRoutingSetUp, RefusesWhatItCannotRunWith) {
    struct Case {
        const char* what;
        // Runs between Grids and Build, so a case can spoil either the registered grids or the
        // section text.
        std::function<void(SurfaceRoutingSetUp&, surfrout_section_text&)> change;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no river links", [](SurfaceRoutingSetUp& f, surfrout_section_text&) {
             // Without its label the entry can no longer be found by name, which has the effect of
             // a grid that was never registered.
             f.model->table[f.model->IndexOf("river_links")].label.reset();
         }, 33, "river_links not found in memory"},
        {"no surface storage", [](SurfaceRoutingSetUp& f, surfrout_section_text&) {
             f.model->table[f.model->IndexOf("SurfStorSiltingUp")].label.reset();
         }, 33, "SurfStorSiltingUp not found"},
        {"a line that does not convert", [](SurfaceRoutingSetUp&, surfrout_section_text& s) {
             // Code 17 covers text that is no number as well as numbers out of range, so only the
             // message tells these cases apart.
             s.velocity_steps = "many";
         }, 17, "maximum iteration steps for velocity in"},
        {"no sub-step length", [](SurfaceRoutingSetUp&, surfrout_section_text& s) { s.max_substep = "0"; }, 17,
         "[SurfaceRoutingModel], maximum sub time step [s]: 0; expected a finite number > 0"},
        {"a smallest sub-step above the largest",
         [](SurfaceRoutingSetUp&, surfrout_section_text& s) { s.min_substep = "7200"; }, 17,
         "minimum and maximum sub time step [s]: minimum 7200 above maximum 3600"},
        {"no velocity iteration", [](SurfaceRoutingSetUp&, surfrout_section_text& s) { s.velocity_steps = "0"; },
         17, "maximum iteration steps for velocity: 0; expected a whole number >= 1"},
        {"a negative method", [](SurfaceRoutingSetUp&, surfrout_section_text& s) { s.method = "-1"; }, 17,
         "method -1 is none of 0 (off) or 1 and above (on)"},
        {"a land use beyond the table", [](SurfaceRoutingSetUp& f, surfrout_section_text&) {
             // The land use table has one entry, so 2 is the first value beyond it; the message
             // must name this very cell.
             f.model->Registered("landuse1")[3][4] = 2.0f;
         }, 199, "row 3, column 4 holds 2, which is no entry of the land use table (1 to 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh grids, otherwise a label removed by one case would make the next
        // ones fail for the wrong reason.
        Grids();
        surfrout_section_text s;
        c.change(*this, s);
        os.str("");
        EXPECT_EQ(Build(s), c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        // A refused Build must not leave the control file open.
        EXPECT_EQ(sr->control_file, nullptr);
    }
}

TEST_F(SurfaceRoutingSetUp, TravelTimesAreIntervalsFromOneOn) {
    struct Case {
        float value;
        int code;
        const char* message;
    } cases[] = {{0.0f, 61, "row 2, column 3 holds the interval 0, intervals start at 1"},
                 {-9999.0f, 61, "intervals start at 1"},
                 {3.7f, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Grids();
        ASSERT_EQ(Build(), 0);
        // The interval goes in after Build has succeeded, because SetUp is what judges it. The
        // fraction is cut off, not rounded: 3.7 counts as interval 3, while 0 lies below the first
        // interval and is refused.
        flow_times[2][3] = c.value;
        os.str("");
        EXPECT_EQ(SetUp(), c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }
    // Interval 3 (from 3.7) is the zone's longest.
    EXPECT_EQ(sr->maxzeit[1], 3.0f);
}

TEST_F(SurfaceRoutingSetUp, ZonesWithoutCellsInTheirFirstIntervalAreRefused) {
    Grids();
    // Interval 2 is valid for each cell, but it leaves interval 1 of the zone empty. The code is
    // the same 61 as for a bad interval, so the message has to show which check refused.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) flow_times[r][c] = 2.0f;
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(SetUp(), 61);
    EXPECT_NE(os.str().find("the first time zone of subbasin 1 has no cells!"), std::string::npos) << os.str();
}

TEST_F(SurfaceRoutingSetUp, QgExistsOnlyAfterTheTracerSetUp) {
    Grids();
    ASSERT_EQ(Build(), 0);
    os.str("");
    EXPECT_THROWS_CODE(sr->GetQg(), 57);
    EXPECT_NE(os.str().find("Qg (surface routing) not initialized (may be, tracer module not linked? -> "
                            "programmers error!)\n"),
              std::string::npos)
        << os.str();
    ASSERT_EQ(SetUp(), 0);
    ASSERT_NE(sr->GetQg(), nullptr);
    // The first index is 0 for water and from 1 on for the tracers, the second is the zone,
    // counted from 1.
    EXPECT_EQ(sr->GetQg()[0][1], 0.0f);
    // Stepping before the soil model's arrays were handed over.
    EXPECT_THROW(sr->Step(1, 1, 6, 2000), int);
}

TEST_F(SurfaceRoutingSetUp, TheSoilModelsSubbasinsMustBeItsZones) {
    Grids(std::make_unique<surfrout_model>(4, 4, 2, [](int r, int) { return r <= 2 ? 1.0f : 2.0f; }));
    ASSERT_EQ(Build(), 0);
    // Entry 0 is unused, so two zones need three records.
    zone_record same[3], other[3];
    same[1].zonenwert = other[1].zonenwert = 1;
    same[2].zonenwert = 2;
    other[2].zonenwert = 5;
    // Number and codes must both agree: the second call has two zones but code 5 in place of 2,
    // the third has the right codes but announces only one zone.
    EXPECT_NO_THROW(sr->CheckSubbasins(same, 2));
    EXPECT_THROW(sr->CheckSubbasins(other, 2), int);
    EXPECT_THROW(sr->CheckSubbasins(same, 1), int);
    EXPECT_NE(os.str().find("both zone grids must hold the same codes"), std::string::npos);
    // Named: the zone grid and the soil model's subbasin grid.
    EXPECT_NE(os.str().find("same codes: " + sr->gridinfo[1].file_name + " and "), std::string::npos) << os.str();
}

TEST_F(SurfaceRoutingSetUp, TheSiltingUpConcentrationItMakesHasAFileOfItsOwn) {
    tracer_info info[3];
    for (int t = 1; t <= 2; ++t) {
        info[t].name = t == 1 ? "chl" : "tri";
        info[t].path = "out/";
        info[t].gridext = "asc";
        info[t].statext = "sta";
        info[t].half_time = fq::kNoHalfTime;
    }
    Grids();
    for (int t = 1; t <= 2; ++t) {
        model->Grid("_CONC_QD_" + std::to_string(t) + "_", 0.0f);
        model->Grid("_CONC_QI_" + std::to_string(t) + "_", 0.0f);
    }
    // Only tracer 1 has its silting-up grid beforehand, so one set-up has to take over a grid and
    // make another.
    float** found = model->Grid("concstor_tracer_1_SiltingUpModel", 0.0f);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(SetUp(2, info), 0) << os.str();
    // One found grid is not enough: with tracer 2 lacking its own, the value stays 0.
    EXPECT_EQ(sr->siltingup_grids_found, 0);
    EXPECT_EQ(sr->tracer_grids[1].siltingup, found);
    EXPECT_EQ(sr->tracer_grids[1].siltingup_index, -1);
    const int made = sr->tracer_grids[2].siltingup_index;
    ASSERT_GT(made, 0);
    const int base = model->IndexOf("concstor_tracer_2_SurfaceRoutingModel");
    ASSERT_GT(base, 0);
    // Two grids with one file name would overwrite each other when written.
    EXPECT_NE(model->table[made].file_name, model->table[base].file_name);
    // The name is put together from path, tracer name, "Silti" and grid extension: "out/", "tri",
    // "Silti", ".asc".
    EXPECT_EQ(model->table[made].file_name, "out/triSilti.asc");
    sr->Release();
    EXPECT_EQ(model->IndexOf("concstor_tracer_2_SiltingUpModel"), 0);
    EXPECT_EQ(model->Registered("concstor_tracer_1_SiltingUpModel"), found);
}

}  // namespace
