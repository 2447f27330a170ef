/*
 * Drives the staged control file reader from construction to release, with 3 by 3 grids in a
 * scratch folder. Typically a test builds a control text, has Make write the files and construct
 * the reader, runs the stages it needs with RunUntil, and then looks at the reader's fields, the
 * log or the written files. The region and land-use tests stop before the stage of interest, enter
 * a grid by hand and then run on. The fixture owns the grid table that the reader works on, so the
 * reader has to be released before the table is deleted.
 */
#include "control/defltuzr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "control_text.h"
#include "standard_grids_fixture.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Grids in run/, named relative to the working directory of the tests.
std::string FullControlFile() {
    // The start year comes from a symbol and comments are mixed in, so the later stages can read
    // this text only in its compiled form. 29 February 1990 and 30 February 1991 do not exist,
    // which makes the reader correct both dates. The tables are empty to keep the text short.
    return "$set $FIRST = 1990\n"
           "# general part\n" +
           fqtest::GeneralSections() + fqtest::ModelTime("1 29 2 $FIRST", "24 30 2 1991") +
           fqtest::GridSections("run/zones.asc", "run/dem.asc") +
           "[radiation_correction]\n"
           "1 method  # on\n"
           "[irrigation]\n"
           "0 no irrigation\n"
           "[landuse_table]\n"
           "0 land uses\n"
           "[soil_table]\n"
           "0 soil types\n";
}

struct Stages : ::testing::Test {
    fqtest::ScratchDir dir;
    // Taken when the fixture is constructed, before SetUp changes into the scratch folder.
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    gridinfo_entry* table = NewGridTable();
    int status = -1;
    std::unique_ptr<defaultini> reader;

    void SetUp() override { std::filesystem::current_path(dir.path()); }
    void TearDown() override {
        // Release works on the entries of the table, so it has to come before DeleteGridTable. The
        // pointer is null when a test has already destroyed its reader.
        if (reader) reader->Release();
        DeleteGridTable(table);
        // Without this the process would stay in the scratch folder for the tests that follow.
        std::filesystem::current_path(before);
    }
    // Writes the input files and constructs the reader, but runs no stage. A test can therefore
    // still change or remove a file before it is read.
    void Make(const std::string& text, int variant = 2) {
        std::filesystem::create_directories(dir / "run");
        dir.Write("run/basin.cntrl", text);
        // Zone 1 has four cells and zone 2 has five. The same numbers serve as elevations.
        const std::vector<std::vector<float>> zones = {{1, 2, 2}, {1, 1, 2}, {1, 2, 2}};
        dir.Write("run/zones.asc", fqtest::AsciiGrid(zones));
        dir.Write("run/dem.asc", fqtest::AsciiGrid(zones));
        reader = std::make_unique<defaultini>(status, os, (dir / "run/basin.cntrl").string(), variant, table);
    }
    // Runs stages until one throws; returns its code, 0 when all passed.
    int RunUntil(int last_stage) {
        // The loop follows the reader's own stage counter, so a second call goes on where the
        // first one ended: RunUntil(19) and then RunUntil(20) runs stage 20 alone. After a throw
        // the counter still names the stage that failed.
        bool done = false;
        return fqtest::ThrownCode([&] { while (reader->stage <= last_stage) reader->ReadNextStage(done); }).value_or(0);
    }
};

TEST_F(Stages, ConstructionPrintsTheBuildLine) {
    Make(FullControlFile());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reader->object_name, "defaults");
    // A search with rfind from position 0 tests the start of the text only; the compile time that
    // follows differs from build to build.
    EXPECT_EQ(os.str().rfind("file defltuzr, compiled at ", 0), 0u);
    EXPECT_EQ(reader->GetWaitInterval(), 100);
    EXPECT_EQ(reader->GetCouplingInterval(), 'I');
}

TEST_F(Stages, GeneralSectionsAndModelTimePassTheStagesThatExist) {
    Make(FullControlFile());
    ASSERT_EQ(RunUntil(22), 0) << os.str();

    // Every reader after stage 0 works on the compiled copy beside the file.
    const std::string compiled = (dir / "run/basin.$$$").string();
    EXPECT_EQ(reader->control_file_path, compiled);
    EXPECT_EQ(reader->handover_path, compiled);
    // The first 18 characters are the section's name with its line end. The $set line and the
    // comment line before it must leave nothing in the copy.
    EXPECT_EQ(dir.Read("run/basin.$$$").substr(0, 18), "[output_interval]\n");
    EXPECT_EQ(reader->min_to_int_end, 60.0f);
    EXPECT_EQ(reader->hour_shift, 1.0f);

    // 29.2.1990 is no date; the end year 1991 gives February 28 days.
    EXPECT_EQ(reader->dates.start_day, 28);
    EXPECT_EQ(reader->dates.start_year, 1990);
    EXPECT_EQ(reader->dates.end_day, 28);
    EXPECT_EQ(reader->days_per_month[2], 28);
    // The key counts hours with 31 days in every month: 744 = 31 * 24 and 8928 = 12 * 744. Later
    // dates thus get larger keys without a calendar. It uses the corrected day 28, not the 30 of
    // the control file.
    EXPECT_EQ(reader->end_date_key, 1991L * 8928 + 2 * 744 + 28 * 24 + 24);
    EXPECT_EQ(reader->radiation_method, 1);
    EXPECT_EQ(reader->irrigation_method, 0);
    EXPECT_EQ(reader->landuse_layers, 1);
    EXPECT_FALSE(reader->IsCouplingOn());
    ASSERT_NE(reader->control_file, nullptr);  // opened again by stage 22

    // The closing call closes it; nothing is left that cannot be read.
    os.str("");
    bool done = false;
    reader->ReadNextStage(done);
    EXPECT_TRUE(done);
    EXPECT_EQ(reader->control_file, nullptr);
    EXPECT_EQ(reader->GetOutputInterval(), 1);
    // The log was emptied just before the closing call, so this checks that call alone.
    EXPECT_EQ(os.str(), "");
}

TEST_F(Stages, SettingsHandover) {
    Make(FullControlFile());
    ASSERT_EQ(RunUntil(22), 0) << os.str();
    const control_settings c = reader->GetSettings();
    EXPECT_EQ(c.compiled_control_file_path, (dir / "run/basin.$$$").string());
    EXPECT_EQ(c.output_interval, 24);
    EXPECT_EQ(c.report_missing_stations, 1);
    EXPECT_EQ(c.min_to_int_end, 60.0f);
    EXPECT_EQ(c.meteo_count, 2);
    // Names are counted from 1, so the second line of [meteo_names] is found at 2.
    EXPECT_EQ(c.meteo_names.at(2), "precipitation");
    EXPECT_EQ(c.output_list_count, 2);
    // Element 0 holds the count, and the subbasin numbers follow from element 1.
    EXPECT_EQ(c.output_list, (std::vector<int>{2, 3, 17}));
    EXPECT_EQ(c.latitude, 47.5f);
    EXPECT_EQ(c.time_shift, 1.0f);
    EXPECT_EQ(c.start_hour, 1);
    EXPECT_EQ(c.start_month, 2);
    EXPECT_EQ(c.end_hour, 24);
    EXPECT_EQ(c.end_year, 1991);
    EXPECT_EQ(c.irrigation_table, nullptr);
    EXPECT_EQ(c.multilayer_table, nullptr);
    // The zone grid's geometry and table; seven derived grids with the
    // radiation correction on.
    EXPECT_EQ(c.geometry.ncols, 3);
    EXPECT_EQ(c.geometry.nrows, 3);
    EXPECT_EQ(c.geometry.xllcorner, 1000.0f);
    EXPECT_EQ(c.geometry.cellsize, 100.0f);
    EXPECT_EQ(c.geometry.nodata, -9999.0f);
    EXPECT_EQ(c.number_of_zones, 2);
    EXPECT_EQ(c.largest_zone_code, 2);
    ASSERT_NE(c.zone_table, nullptr);
    EXPECT_EQ(c.zone_table[2].sx, 5.0);
    EXPECT_EQ(c.zone_code_index[1], 1);
    EXPECT_EQ(c.row_extents[2].last, 3);
    EXPECT_EQ(c.grid_count, 7);
}

TEST_F(Stages, IrrigationTableOnlyForVariantTwo) {
    Make(FullControlFile(), 1);
    // Not a real table: the address of an int serves as a recognizable pointer that is compared
    // and must never be followed.
    auto* some_table = reinterpret_cast<irrigation_type_class*>(&status);
    reader->irrigation_table = some_table;
    EXPECT_EQ(reader->GetSettings().irrigation_table, nullptr);
    reader->model_variant = 2;
    EXPECT_EQ(reader->GetSettings().irrigation_table, some_table);
    // Has to be null again before TearDown, or Release would meet the made-up pointer.
    reader->irrigation_table = nullptr;
}

TEST_F(Stages, ErrorsOfTheStages) {
    // Sections shared by several cases. The first gap that a stage meets decides the error: the
    // case without model time also lacks [irrigation], but stage 2 stops before stage 5 could
    // notice.
    const std::string grids =
        fqtest::GridSections("run/zones.asc", "run/dem.asc") + "[landuse_table]\n0 land uses\n[soil_table]\n0 soil types\n";
    struct Case {
        const char* name;
        std::string text;
        int stage;  // the stage that stops
        int code;
        const char* message;
    } cases[] = {
        {"missing model time", fqtest::GeneralSections() + grids + "[radiation_correction]\n0\n", 2, 17,
         "error in control file, [model_time](EOF)not found!\n"},
        {"missing radiation correction", fqtest::GeneralSections() + grids + fqtest::ModelTime() + "[irrigation]\n0\n",
         5, 17, "error in control file, [radiation_correction](EOF)not found!\n"},
        {"missing irrigation", fqtest::GeneralSections() + grids + fqtest::ModelTime() + "[radiation_correction]\n0\n",
         5, 17, "error in control file, [irrigation](EOF)not found!\n"},
        {"missing grid list", fqtest::GeneralSections() + fqtest::ModelTime() + "[radiation_correction]\n0\n", 1, 17,
         "error in control file, [zone_grid](EOF)not found!\n"},
        {"missing zone grid file", FullControlFile() + "$set $X = 1\n", 6, 21, "error opening run/zones.asc\n"},
        {"undefined symbol", FullControlFile() + "$UNDEFINED\n", 0, 17, "undefied symbol at line "},
    };
    for (const Case& c : cases) {
        // All cases use the fixture's one grid table, so the previous reader gives up its entries
        // before the next one is made.
        if (reader) reader->Release();
        reader.reset();
        os.str("");
        Make(c.text);
        // The file must go after Make has written it and before stage 6 opens it. The case is
        // picked by its name, so renaming it in the table means renaming it here.
        if (std::string(c.name) == "missing zone grid file") std::filesystem::remove(dir / "run/zones.asc");
        EXPECT_EQ(RunUntil(22), c.code) << c.name << "\n" << os.str();
        EXPECT_EQ(reader->stage, c.stage) << c.name;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str();
    }
}

TEST_F(Stages, CouplingModeZeroPasses) {
    Make(FullControlFile() + "[ExternalCoupling]\n0 Coupling mode\n");
    ASSERT_EQ(RunUntil(22), 0) << os.str();
}

// A region grid entered after stage 19, as if it were a standard grid.
float** AddRegionGrid(defaultini& reader, const std::string& name, const float (&codes)[3][3]) {
    // Entries in use run up to grid_count + 2, so the next free one is grid_count + 3: a count of
    // 7 gives entry 10.
    const int free_entry = reader.grid_count + 3;
    // The matrix is indexed from 1 with both bounds included, while the codes array starts at 0,
    // hence the - 1 in the loop.
    float** g = reader.matrix<float>(1, 3, 1, 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) g[r][c] = codes[r - 1][c - 1];
    reader.RegisterGrid(free_entry, name, g, nullptr, 1, "regression_regions", 0);
    ++reader.grid_count;  // released with the reader
    return g;
}

const char kTransition[] = "[region_transition_distance]\n150 transition distance (if using a region grid) \n";

TEST_F(Stages, RegressionRegionsRankAndWriteTheirBlendingGrids) {
    Make(FullControlFile() + kTransition);
    ASSERT_EQ(RunUntil(19), 0) << os.str();
    const float codes[3][3] = {{3, 7, 7}, {3, 3, 7}, {3, 7, 7}};
    AddRegionGrid(*reader, "regions.asc", codes);
    const int before_count = reader->grid_count;
    os.str("");
    ASSERT_EQ(RunUntil(20), 0) << os.str();
    EXPECT_EQ(os.str().find("ranking regions from regions.asc for defaults\n"), 0u) << os.str();
    EXPECT_NE(os.str().find("generating region weight grids\n...\n"), std::string::npos) << os.str();
    EXPECT_EQ(reader->region_transition_distance, 150.0);
    EXPECT_EQ(reader->number_of_regions, 2);
    EXPECT_EQ(reader->largest_region_code, 7);
    // The index array is addressed by region code and gives the rank: code 3 becomes 1 and code 7
    // becomes 2. The region table is addressed by that rank, and its cell counts 4 and 5 match the
    // codes entered above.
    EXPECT_EQ(reader->region_code_index[3], 1);
    EXPECT_EQ(reader->region_code_index[7], 2);
    EXPECT_EQ(reader->region_table[1].cells, 4.0);
    EXPECT_EQ(reader->region_table[2].cells, 5.0);
    // Two regions add three grids: a weight grid for each rank, and a region grid for the second
    // rank only.
    EXPECT_EQ(reader->grid_count, before_count + 3);
    for (const char* label : {"regression_weights1", "regression_regions2", "regression_weights2"})
        EXPECT_NE(reader->FindGridIndex(label), 0) << label;
    EXPECT_EQ(reader->FindGridIndex("regression_regions3"), 0);
    for (const char* file : {"regions.$w1", "regions.$r2", "regions.$w2"})
        EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
    // r = 1.5 cells: (1,1) has code 7 one cell away, (3,1) too.
    EXPECT_FLOAT_EQ(reader->region_weights1[1][1], 1.0f / 3.0f + 0.5f);
    // The grid holds the region's code 7, not its rank 2.
    EXPECT_EQ(reader->region_regions2[1][1], 7.0f);
    // The radius is 150 / 100 = 1.5 cells and the other region is 1 cell away, so the shift from
    // one half is 1 / (2 * 1.5) = 1/3. The cell's own region gets 0.833 and the neighbour 0.167,
    // together 1.
    EXPECT_FLOAT_EQ(reader->region_weights2[1][1], 0.5f - 1.0f / 3.0f);
    const control_settings c = reader->GetSettings();
    EXPECT_EQ(c.number_of_regions, 2);
    EXPECT_EQ(c.largest_region_code, 7);
    EXPECT_EQ(c.region_table, reader->region_table);
    EXPECT_EQ(c.region_code_index, reader->region_code_index);
}

TEST_F(Stages, ThreeRegionsWithoutExtensionAndTheRegionErrors) {
    struct Case {
        const char* name;
        bool section;
        float corner;  // region value of cell (1,1)
        int code;
        const char* message;
    } cases[] = {
        {"three regions", true, 5, 0, "generating region weight grids"},
        {"no transition distance", false, 5, 17, "[region_transition_distance]"},
        {"nodata region", true, -9999, 3, "invalid region code in regions!\n (codes has to be between 1 and 32767)!\n"},
    };
    for (const Case& c : cases) {
        // The old reader lives on until Make replaces it, so it must be released while its table
        // still exists.
        if (reader) reader->Release();
        DeleteGridTable(table);
        table = NewGridTable();
        os.str("");
        Make(FullControlFile() + (c.section ? kTransition : ""));
        // Stages up to 19 pass in all three cases; a missing transition distance is noticed only
        // by stage 20.
        ASSERT_EQ(RunUntil(19), 0) << c.name << os.str();
        const float codes[3][3] = {{c.corner, 7, 7}, {3, 3, 7}, {3, 7, 7}};
        AddRegionGrid(*reader, "regions", codes);
        EXPECT_EQ(RunUntil(20), c.code) << c.name << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << os.str();
        // The failing cases end here, since the ranks and files below are expected only after a
        // complete stage 20.
        if (c.code != 0) continue;
        EXPECT_EQ(reader->number_of_regions, 3);
        // Three regions give five files: weights for each of the three, and region grids for the
        // second and third.
        for (const char* file : {"regions.$rw1", "regions.$r2", "regions.$w2", "regions.$r3", "regions.$w3"})
            EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
        // In each cell the three weights must add up to 1, or blending would change the level of
        // the result. The tolerance allows for float rounding.
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col)
                EXPECT_NEAR(reader->region_weights1[r][col] + reader->region_weights2[r][col] +
                                reader->region_weights3[r][col],
                            1.0f, 1e-6f);
    }
}

TEST_F(Stages, SingleLanduseLayerHoldsPositionsUnderTheLayerLabel) {
    std::string text = FullControlFile();
    const std::string empty = "[landuse_table]\n0 land uses\n";
    std::string table_text = "[landuse_table]\n3 land uses\n";
    // The three land uses differ only in their code, which is all that stage 13 has to match here.
    for (const char* code : {"10", "20", "30"})
        table_text += std::string(" ") + code +
                      " meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
                      " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n";
    // The search text must equal the empty table in FullControlFile exactly. If it is not found,
    // find returns npos and replace throws std::out_of_range.
    text.replace(text.find(empty), empty.size(), table_text);
    Make(text);
    ASSERT_EQ(RunUntil(12), 0) << os.str();
    const int free_entry = reader->grid_count + 3;
    float** g = reader->matrix<float>(1, 3, 1, 3);
    const float codes[3][3] = {{10, 20, 30}, {30, 20, 10}, {10, 10, 10}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) g[r][c] = codes[r - 1][c - 1];
    reader->RegisterGrid(free_entry, "landuse.asc", g, nullptr, 1, "landuse", 0);
    ++reader->grid_count;
    os.str("");
    ASSERT_EQ(RunUntil(13), 0) << os.str();
    EXPECT_EQ(os.str(),
              "1.: checking codes in land use grid\n2.:replacing codes in land use grid landuse.asc\n"
              "10 replaced by 1 ...\n20 replaced by 2 ...\n30 replaced by 3 ...\n");
    // Each code is replaced by the position of its line in the table: 10 stands first and becomes
    // 1, 30 stands third and becomes 3. The grid is changed in place, so g itself shows the
    // result.
    const float positions[3][3] = {{1, 2, 3}, {3, 2, 1}, {1, 1, 1}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(g[r][c], positions[r - 1][c - 1]) << r << "," << c;
    // The grid was entered as "landuse"; as the single layer it gets the number 1 added.
    EXPECT_EQ(reader->gridinfo[free_entry].label.value_or(""), "landuse1");
    EXPECT_EQ(reader->landuse_layers, 1);
    // Layers are counted from 1, and element 0 holds the same grid as element 1.
    EXPECT_EQ(reader->landuse_layer_grids, (std::vector<float**>{g, g}));
}

TEST_F(Stages, MissingControlFileIs28) {
    // Make is left out because it would write a control file. Construction accepts the missing
    // path, and the error comes only with stage 0.
    reader = std::make_unique<defaultini>(status, os, (dir / "none.cntrl").string(), 2, table);
    EXPECT_EQ(RunUntil(0), 28);
    EXPECT_NE(os.str().find("error opening " + (dir / "none.cntrl").string() + "\n"), std::string::npos);
}

TEST_F(Stages, ReleaseFreesEveryGridOnce) {
    Make(FullControlFile());
    // No stage runs in this test, so the dimensions that go with the matrices are set by hand.
    reader->nrows = 3;
    reader->ncols = 4;
    float** shared = reader->matrix<float>(1, 3, 1, 4);
    float** own = reader->matrix<float>(1, 3, 1, 4);
    float*** stack = reader->AllocMatrix3D(1, 3, 1, 4, 5);
    // Entries 1 and 3 share one matrix, and entries 2 and 3 share one stack. Freeing entry by
    // entry without regard to this would free both twice.
    reader->RegisterGrid(1, "zones.asc", shared, nullptr, 1, "[zone_grid]", 0);
    reader->RegisterGrid(2, "dem.asc", own, stack, 5, "[elevation_model]", 0);
    reader->RegisterGrid(3, "zones.asc", shared, stack, 5, "MultipleStartTimes", 0);
    // With a count of 1 the entries in use are 1 to 3, so Release covers all three.
    reader->grid_count = 1;
    reader->Release();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(table[i].label.has_value());
        EXPECT_EQ(table[i].grid, nullptr);
    }
    // Destroying the reader after Release must not free anything again. The null pointer also
    // keeps TearDown from calling Release a second time.
    reader.reset();
}

}  // namespace
