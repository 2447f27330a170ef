/*
 * Runs the land-use grids of a small basin through set-up, hourly updates and release. Build fills
 * a defaultini by hand, creates the layer grids and initialises them; the tests then call
 * UpdateLanduseGrids hour by hour and look grids up by label with G. Temperature is gathered over
 * the day, and parameters such as the leaf area index change when hour 24 closes it. Set-up and
 * Release also write files, for which the fixture works in a scratch directory. A second Build in
 * the same test needs a Release before it, since the grid table is shared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <omp.h>
#include <sstream>

#include "control/defltuzr.h"
#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

constexpr float kNo = -9999.0f;

// The leaf area index rises from 1 to 4.66 over 365 days, about 0.01 a day, enough for a test to
// see each daily change. The rsc of -5 lies below the limit and must show up as 0 in the grid.
const char* const kMeadow =
    " { JulDays = 1 366; Albedo = 0.2 0.2; rsc = -5 -5; LAI = 1 4.66; Z0 = 0.1 0.1; VCF = 0.5 0.5;"
    " RootDepth = 0.5 0.5; AltDep = 0 0; RootDist = 1; TReduWet = 0.9; HReduDry = 40; }";
// Base 5 degrees, 140 forcing units: passed on the tenth day of 23.4 degrees.
const char* const kCrop =
    " { JulDays = 1 -1 30 366; F* = 140; DP1_t1_dorm = 1; DP1_T_Bf = 5; JDReset_TStart = 300;"
    " maxStartJDforDP1 = 150; Albedo = 0.3 0.3 0.3 0.3; rsc = 50 50 50 50; LAI = 1 1 3 3; Z0 = 0.2 0.2 0.2 0.2;"
    " VCF = 1 1 1 1; RootDepth = 1 1 1 1; AltDep = 0 0 0 0; RootDist = 1; TReduWet = 0.9; HReduDry = 40; }";
const char* const kForest =
    " { JulDays = 1 100 200 366; DP1_t1_dorm = 1; DP1_T_Bf = 5; JDReset_TStart = 1; maxStartJDforDP1 = 1;"
    " ForcingThreshold = 0 0 50 0; Albedo = 1 2 3 4; rsc = 1 2 3 4; LAI = 1 2 3 4; Z0 = 1 2 3 4;"
    " VCF = 1 1 1 1; RootDepth = 1 2 3 4; AltDep = 0 0 0 0; RootDist = 1; TReduWet = 0.9; HReduDry = 40; }";

// A 3x3 basin (lower-right cell outside) with two land uses stacked by two
// multilayer types: type 1 = land use 1 over land use 2, type 2 = land use
// 2 alone; the grids are set as the reading stages leave them.
struct LanduseGrids : ::testing::Test {
    fqtest::ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    gridinfo_entry* table = NewGridTable();
    int status = -1;
    std::unique_ptr<defaultini> r;
    // One entry for each row from 1 to 3, each spanning columns 1 to 3; entry 0 is unused.
    std::vector<row_extent> extents = std::vector<row_extent>(4, row_extent{1, 3});

    // Allocates a 3x3 grid indexed from 1, fills it and registers it under a fixed table entry.
    // Entries 1 and 2, the zones and the elevation, are left out of grid_count.
    float** Add(int entry, const std::string& label, float v) {
        float** g = r->matrix<float>(1, 3, 1, 3);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) g[i][j] = v;
        r->RegisterGrid(entry, label, g, nullptr, 1, label, 0);
        if (entry > 2) ++r->grid_count;
        return g;
    }
    void Build(const char* second_landuse, int second_method_word) {
        // Has to come before the set-up calls, which write grids under relative names.
        std::filesystem::current_path(dir.path());
        r = std::make_unique<defaultini>(status, os, "basin.cntrl", 2, table);
        r->nrows = r->ncols = 3;
        r->cellsize = 100.0f;
        r->nodata = kNo;
        r->row_extents = extents.data();
        r->zone_grid = Add(1, "[zone_grid]", 1.0f);
        r->zone_grid[3][3] = kNo;
        r->elevation_grid = Add(2, "[elevation_model]", 400.0f);
        Add(3, "albedo", 0.0f);
        Add(4, "temperature", 10.0f);
        float** landuse = Add(5, "landuse", 1.0f);
        landuse[2][1] = landuse[2][2] = 2.0f;
        r->dates.start_day = 1;
        r->dates.start_month = 1;
        r->dates.start_year = 2001;
        r->general.output_interval = 24;
        r->landuse_table = new landuse_class[3];
        r->landuse_table[0].SetCode(2);
        r->landuse_table[1].ParseBlock(os, std::string("1 meadow") + kMeadow, "VariableDayCount");
        // The position in this list is the method number that the tests pass, so 3 and 5 are the
        // usable ones.
        const char* words[] = {"", "", "", "DynamicPhenology_1", "", "DynamicPhenology_3"};
        r->landuse_table[2].ParseBlock(os, std::string("2 other") + second_landuse, words[second_method_word]);
        r->multilayer_table = new multilayer_landuse_class[3];
        r->multilayer_table[0].code = 2;
        r->multilayer_table[1].layer_count = r->multilayer_table[2].layer_count = 2;
        // Element 0 repeats the number of layers; the land-use codes follow from the top layer
        // down. Type 2 also counts two layers, but -9999 marks its second as absent, which is why
        // landuse2 holds -9999 in row 2, column 1.
        r->multilayer_table[1].layer_codes = {2, 1, 2};
        r->multilayer_table[2].layer_codes = {2, 2, -9999};
        // Reports the thrown number together with the log, which would otherwise not appear in the
        // test output, and then still ends the test.
        try {
            r->CreateLanduseLayerGrids();
            r->InitLanduseGrids(r->landuse_layers);
        } catch (int code) {
            ADD_FAILURE() << "set-up stopped with " << code << "\n" << os.str();
            throw;
        }
    }
    // A test may already have released and reset r. Release has to run while the grid table
    // exists, and the working directory is put back before the scratch directory goes out of
    // scope.
    void TearDown() override {
        if (r) r->Release();
        DeleteGridTable(table);
        std::filesystem::current_path(before);
    }
    float** G(const std::string& label) {
        const int i = r->FindGridIndex(label);
        return i != 0 ? table[i].grid : nullptr;
    }
};

TEST_F(LanduseGrids, ChangeOnlyAtTheEndOfTheDayAndAbsentLayersHoldNodata) {
    Build(kCrop, 3);
    ASSERT_EQ(r->landuse_layers, 2);
    // Type 2 has no second layer; outside the domain everything is nodata.
    EXPECT_EQ(G("landuse2")[2][1], -9999.0f);
    EXPECT_EQ(G("landuse1")[2][1], 2.0f);
    EXPECT_EQ(G("landuse2")[3][3], kNo);
    for (const char* label : {"root_depth2", "leaf_area_index2", "RoughnessLength2", "VegetationStart2"})
        EXPECT_EQ(G(label)[2][1], kNo) << label;
    EXPECT_EQ(G("albedo")[3][3], 0.0f);  // outside the domain left as read
    EXPECT_FLOAT_EQ(G("albedo")[1][1], 0.2f);
    EXPECT_EQ(G("SurfaceCanopyResistance1")[1][1], 0.0f);  // clipped at the start
    EXPECT_FLOAT_EQ(G("leaf_area_index1")[1][1], 1.0f);
    // Written at the start, by their labels.
    for (const char* f : {"root_depth1", "leaf_area_index2", "SurfaceEvaporationResistance", "RoughnessLength2"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;

    float lai = G("leaf_area_index1")[1][1];
    float duration = G("VegetationDuration1")[1][1];
    for (int day = 1; day <= 3; ++day)
        for (int hour = 1; hour <= 24; ++hour) {
            r->UpdateLanduseGrids(hour, day, 1, 2001, 60);
            const float now = G("leaf_area_index1")[1][1];
            if (hour < 24) {
                EXPECT_EQ(now, lai) << day << " " << hour;
                // Each hour adds a 24th of its temperature, so 10 degrees give 2.5 after hour 6.
                // Hour 24 completes the mean, passes it on to the moving average and sets the sum
                // back to 0.
                EXPECT_FLOAT_EQ(G("TemperatureAVG")[1][1], hour * 10.0f / 24.0f);
            } else {
                // The set-up already computed the values of 1 January, so the end of day 1 brings
                // no rise; the first one comes with day 2.
                if (day > 1) {
                    EXPECT_GT(now, lai) << day;  // the series rises from day 1 on
                }
                EXPECT_EQ(G("TemperatureAVG")[1][1], 0.0f);
                EXPECT_FLOAT_EQ(table[r->landuse.moving_average_entry].stack[1][1][1], 10.0f);
                // Holds from the first day on, when one mean exists: dividing by all seven days
                // would give about 1.43.
                EXPECT_FLOAT_EQ(G("TemperatureMOVAVG7")[1][1], 10.0f);
            }
            lai = now;
            // The meadow's vegetation period has no sample days: counted each step.
            EXPECT_EQ(G("VegetationDuration1")[1][1], duration + 1.0f);
            duration = G("VegetationDuration1")[1][1];
        }
    EXPECT_EQ(G("leaf_area_index2")[2][1], kNo);
    EXPECT_NE(os.str().find("   actual parameters 3.1.2001 24. h (time of meteo data)\n"), std::string::npos)
        << os.str();
    // rsc is clipped in the daily update too.
    EXPECT_EQ(G("SurfaceCanopyResistance1")[1][1], 0.0f);
}

TEST_F(LanduseGrids, SeasonStartsOnTheDayTheForcingPredicts) {
    Build(kCrop, 3);
    // Tb + 18.4 degrees: 14.2 units a day, F* = 140 passed on day 10.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) table[4].grid[i][j] = 23.4f;
    EXPECT_EQ(G("Pheno_start2")[1][1], -1.0f);  // fresh state: not yet started
    for (int day = 1; day <= 12; ++day) {
        // The forcing is checked after the 24 hourly steps of a day. Nine days give 9 * 14.2 =
        // 127.8, still below 140; the tenth gives 142 and starts the season. Days 11 and 12 run as
        // well, so a start day that kept moving would be noticed.
        for (int hour = 1; hour <= 24; ++hour) r->UpdateLanduseGrids(hour, day, 1, 2001, 60);
        if (day <= 9) {
            EXPECT_NEAR(G("SumOfForcingUnits2")[1][1], 14.2f * day, 1e-3f) << day;
            EXPECT_EQ(G("Pheno_start2")[1][1], -1.0f) << day;
        }
    }
    EXPECT_EQ(G("Pheno_start2")[1][1], 10.0f);
    // The crop is the second layer of type 1 but the first layer of type 2, so its start day
    // stands in a different grid here.
    EXPECT_EQ(G("Pheno_start1")[2][1], 10.0f);
}

TEST_F(LanduseGrids, FixPointStacksWrittenAtStartAndEnd) {
    Build(kForest, 5);
    ASSERT_NE(r->landuse.start_time_stacks.at(1), nullptr);
    // The forest in layer 1: fix points with thresholds not yet reached
    // are unknown; the meadow's two fix points end the vector.
    EXPECT_EQ(r->landuse.start_time_stacks[1][2][1][1], 1.0f);
    EXPECT_EQ(r->landuse.start_time_stacks[1][2][1][3], -1.0f);
    EXPECT_EQ(r->landuse.start_time_stacks[1][1][1][2], 366.0f);
    EXPECT_EQ(r->landuse.start_time_stacks[1][1][1][3], kNo);
    EXPECT_TRUE(std::filesystem::exists(dir / "MultipleStartTimes1_Start"));
    EXPECT_TRUE(std::filesystem::exists(dir / "MultipleStartTimes2_Start"));
    // Release writes the files ending in _End. The reset afterwards keeps TearDown from releasing
    // a second time.
    r->Release();
    r.reset();
    EXPECT_TRUE(std::filesystem::exists(dir / "MultipleStartTimes1_End"));
}

// Two rows fail at the end of the day: only the first failing cell's
// message is printed, as on one thread, whatever the number of threads.
TEST_F(LanduseGrids, FailingCellsReportAsOnOneThread) {
    Build(kCrop, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    r->elevation_grid[1][2] = r->elevation_grid[3][1] = nan;
    // The number of threads applies to the whole process, so it is put back before the first
    // check, which could leave the test early.
    const int before = omp_get_max_threads();
    omp_set_num_threads(4);
    const int code = fqtest::ThrownCode([&] {
        for (int hour = 1; hour <= 24; ++hour) r->UpdateLanduseGrids(hour, 1, 1, 2001, 60);
    }).value_or(0);
    omp_set_num_threads(before);
    EXPECT_EQ(code, 152);
    const std::string text = os.str();
    const std::string message = "altitude correction resulted in a Julian day of ";
    const std::size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos) << text;
    // One message and no mention of row 3 together show that the cell in row 1 was the one
    // reported.
    EXPECT_EQ(text.find(message, at + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("i=3"), std::string::npos) << text;
}

TEST_F(LanduseGrids, Errors) {
    Build(kCrop, 3);
    r->Release();
    r.reset();
    // The released table must have no labels left, because the next Build registers its grids
    // under the same entry numbers.
    for (int i = 1; i < gridmaxanzahl; ++i) ASSERT_FALSE(table[i].label.has_value());
    // Without temperature the first update stops with 33.
    Build(kCrop, 3);
    // The grid itself stays in place; renaming it is enough, as it is looked up by its label. The
    // update then fails in hour 1 already, not at the end of the day.
    table[4].label = "no_temperature";
    EXPECT_THROWS_CODE(r->UpdateLanduseGrids(1, 1, 1, 2001, 60), 33);
    EXPECT_NE(os.str().find("could not find grid with label \"temperature\". \nThis grid must be present"),
              std::string::npos);
}

}  // namespace
