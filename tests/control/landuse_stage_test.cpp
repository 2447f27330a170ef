/*
 * Runs the control-file reader through its third stage on a generated control file and checks the
 * two land-use tables it leaves behind. Each test varies just the table text at the end of the
 * file, then looks either at the tables held by the reader or at the returned error code, where 0
 * means success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "control/defltuzr.h"
#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "standard_grids_fixture.h"

namespace {

// Stage 3 reads the multilayer table, then the land-use table, from the
// compiled control file.
struct LanduseStage : fqtest::BasinRun {
    // Every call writes a new control file before running, so one test can try several table texts
    // in turn.
    int RunThroughStage3(const std::string& tables) {
        Make(fqtest::GridSections("zones.asc", "dem.asc") + fqtest::RestOfControlFile(1, false) + tables);
        return RunUntil(3);
    }
};

// One entry in each format. The codes 3 and 5 differ from the positions 1 and 2, so a mix-up of
// the two would be noticed.
const char* const kLanduse =
    "[landuse_table]\n"
    "2 land uses\n"
    " 3 meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
    " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n"
    " 5 forest { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 40;\n"
    "   JulDays = 1 366; Albedo = 0.1 0.1; rsc = 50 50; LAI = 4 4; Z0 = 1 1; VCF = 1 1;\n"
    "   RootDepth = 1 1; AltDep = 0 0; }\n";

TEST_F(LanduseStage, ReadsBothTables) {
    ASSERT_EQ(RunThroughStage3(std::string("[multilayer_landuse]\n1 type\n"
                                           " 11 forest { Landuse_Layers = 5, 3; k_extinct = 0.5; }\n") +
                               kLanduse),
              0)
        << os.str();
    ASSERT_NE(reader->multilayer_table, nullptr);
    // Entry 0 of both tables holds the number of entries, and the real ones start at 1.
    // layer_codes follows the same pattern: the count 2, then 5 and 3 in the order of the file.
    EXPECT_EQ(reader->multilayer_table[0].code, 1);
    EXPECT_EQ(reader->multilayer_table[1].layer_codes, (std::vector<int>{2, 5, 3}));
    ASSERT_NE(reader->landuse_table, nullptr);
    EXPECT_EQ(reader->landuse_table[0].GetCode(), 2);
    EXPECT_EQ(reader->landuse_table[1].GetName(), "meadow");
    EXPECT_EQ(reader->landuse_table[2].GetMethod(), 2);
    EXPECT_EQ(reader->GetSettings().landuse_table, reader->landuse_table);
}

TEST_F(LanduseStage, WithoutMultilayerSection) {
    ASSERT_EQ(RunThroughStage3(kLanduse), 0) << os.str();
    EXPECT_EQ(reader->multilayer_table, nullptr);
    ASSERT_NE(reader->landuse_table, nullptr);
}

TEST_F(LanduseStage, ErrorsStopTheStage) {
    EXPECT_EQ(RunThroughStage3(""), 17);  // [landuse_table] is required
    // The multilayer entry lacks Landuse_Layers, and its error ends the stage although a valid
    // land-use table follows.
    EXPECT_EQ(RunThroughStage3(std::string("[multilayer_landuse]\n1\n 11 x { k_extinct = 1; }\n") + kLanduse), 110);
    EXPECT_EQ(RunThroughStage3("[landuse_table]\n2\n 5 forest { method = VariableDayCount;\n"), 29);
}

}  // namespace
