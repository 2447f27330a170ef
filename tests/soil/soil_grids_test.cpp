/*
 * Builds the soil model over the fixture's 3 x 3 grid and checks which grids it registers, which
 * start values they get and which inputs end the set-up with an error code. A test first adds its
 * optional grids and edits the section text, then calls Build and compares the status and the
 * messages in os. Travel-time zones, start runoff and the river table come from SetupTracers,
 * which has to follow a successful Build. Input grids outlive a Build and some are changed in
 * place by it, so a test that builds repeatedly has to set such values again itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "control/irrigation_type_class.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;
using fqtest::submodel_model;
// Prints as -9999, which is also the NODATA_value that WriteAscii puts into its header.
constexpr float kNodata = submodel_model::kNodata;

struct SoilGrids : fqtest::SoilModelFixture {
    // Searches the grid table itself and so works before a soil model exists, where FindGridIndex
    // would need one. Entry 0 is left out, which leaves 0 free to mean that the label is missing.
    int IndexOf(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == label) return k;
        return 0;
    }
    // A missing label is recorded as a failure and gives nullptr, so that entry 0 is not taken for
    // the grid asked for.
    float** Of(const std::string& label) {
        const int i = soil->FindGridIndex(label);
        EXPECT_GT(i, 0) << label;
        return i > 0 ? model->table[i].grid : nullptr;
    }
    // An ASCII grid of the model's measures.
    void WriteAscii(const std::string& name, const float (&v)[3][3]) {
        std::ostringstream t;
        t << "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
        // v[0] is written first and becomes grid row 1, which is why the tests look their tables
        // up with [r - 1][c - 1].
        for (const auto& row : v) t << row[0] << " " << row[1] << " " << row[2] << "\n";
        dir.Write(name, t.str());
    }
    // Subbasin 1 over the first row and (2,1), subbasin 2 over the rest.
    void TwoSubbasins(soil_section_text& s) {
        // Gives subbasin 1 three cells and subbasin 2 five, the numbers behind the weights and
        // shares checked later. It has to run before Build, since it changes both the grid and the
        // section text.
        const float codes[3][3] = {{kNodata, 1, 1}, {1, 2, 2}, {2, 2, 2}};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) subbasins[r][c] = codes[r - 1][c - 1];
        s.codes = "1 2";
        // Each row has one column per code, the first for subbasin 1 and the second for subbasin
        // 2. A test that wants other parameters replaces single rows afterwards.
        s.rows = {"1 1", "1 1", "0.5 0.5", "-1 -1", "0 0", "0.1 0.1"};
    }
    // Does the second half of the set-up and, unlike BuildAndSetUp, leaves the state word alone.
    // The status starts at -1, so a call that did not set it could not pass for success.
    int SetupTracers(int tracers = 0) {
        int status = -1;
        soil->SetupTracers(status, tracers, nullptr, nullptr, 100);
        return status;
    }
};

// The order is part of the check: the labels must fill consecutive table entries. Grids that
// depend on a switch, such as ponding_storage, are left out because they would not be there in a
// plain build.
const char* const kSoilLabels[] = {
    "groundwater_distance", "geodetic_heads", "theta", "hydraulic_heads", "baseflow", "groundwater_level",
    "Theta_in_GWLEVEL", "q_down", "SB_1_grid", "MeanThetaInRootZone", "GWTableExtern", "Balance", "tangens_beta",
    "SB_2_grid", "macropore_infiltration", "ROOTgrid", "groundwater_recharge", "Capillar_Uprise", "Percolation",
    "directflow", "interflow", "_oldDELTAGW_", "infiltration_excess", "total_infiltration",
    "infiltration_saturation"};

TEST_F(SoilGrids, GridsAreRegisteredInTheirOrderWithTheirLinesAndStartValues) {
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    // 0 means that no label has been seen yet: the first may stand anywhere, the others must
    // follow directly on their predecessor.
    int previous = 0;
    for (const char* label : kSoilLabels) {
        const int i = soil->FindGridIndex(label);
        EXPECT_EQ(i, previous == 0 ? i : previous + 1) << label;  // consecutive entries
        previous = i;
    }
    // The fixture gives grid line k the name gridk.asc and the write code k, so a 7 in both shows
    // which line this grid took.
    const gridinfo_entry& gw = model->table[soil->FindGridIndex("groundwater_distance")];
    EXPECT_EQ(gw.file_name, "grid7.asc");
    EXPECT_EQ(gw.G, 7);
    const gridinfo_entry& theta = model->table[soil->FindGridIndex("theta")];
    EXPECT_EQ(theta.file_name, "grid3.asc");
    EXPECT_EQ(theta.stack, soil->stacks.theta);
    EXPECT_EQ(theta.last_layer, 4);
    // Here the label itself serves as file name, where the grids above took theirs from the
    // section's lines.
    EXPECT_EQ(model->table[soil->FindGridIndex("tangens_beta")].file_name, "tangens_beta");
    EXPECT_EQ(soil->FindGridIndex("ponding_storage"), 0);     // ponds off
    EXPECT_EQ(soil->FindGridIndex("drainage_level"), 0);      // drains off
    EXPECT_EQ(soil->FindGridIndex("number_of_substeps"), 0);  // methode 2
    EXPECT_EQ(soil->FindGridIndex("Max_Pumping"), 0);         // no irrigation table
    EXPECT_EQ(soil->soil_table[0].layer_count, 4);

    // (1,1) belongs to no subbasin and holds nodata, while a cell inside starts at 0.
    EXPECT_EQ(Of("directflow")[1][1], kNodata);
    EXPECT_EQ(Of("directflow")[2][2], 0.0f);
    EXPECT_EQ(Of("GWTableExtern")[1][1], 0.0f);  // everywhere
    // Holds the slope angle in radians: 10 degrees give about 0.1745.
    EXPECT_FLOAT_EQ(Of("tangens_beta")[2][2], static_cast<float>(10.0 * 3.141592653 / 180.0));
    EXPECT_EQ(Of("SB_1_grid")[2][2], 0.0f);  // without irrigation table until the first step
    EXPECT_EQ(soil->stacks.q_down[3][3][4], 0.0f);
    EXPECT_EQ(soil->stacks.theta[1][1][2], kNodata);
    EXPECT_EQ(Of("groundwater_level")[1][1], kNodata);
    EXPECT_EQ(Of("groundwater_level")[2][3], 3.0f);  // i = floor(3 / 2) + 1 = 2
    // Distances count downwards as negative numbers. Level 3 has two layers of 0.25 m above it,
    // hence -(3 - 1) * 0.25 = -0.5.
    EXPECT_FLOAT_EQ(Of("groundwater_distance")[2][3], -0.5f);
    EXPECT_EQ(soil->description, "");
    EXPECT_TRUE(soil->glacier_subbasins.empty());

    // The statistics files carry their titles.
    EXPECT_NE(dir.Read("stat1.txt").find("groundwater level [m below surface] (GWSTAND)"), std::string::npos);
    EXPECT_NE(dir.Read("stat11.txt").find("total runoff [mm per zone] (sum of QB, QI und QD)"), std::string::npos);
    // The drainage series exists only with drains, so its pointer must be empty here.
    ASSERT_TRUE(soil->statistics.series[fq::kQDRAIN] == nullptr);

    soil->Release();
    // Release takes the labels out of the table, while the object itself lives on and can still be
    // asked for them.
    for (const char* label : kSoilLabels) EXPECT_EQ(soil->FindGridIndex(label), 0) << label;
    // Emptied here because the fixture's destructor calls Release on a model that is still held.
    soil.reset();
}

TEST_F(SoilGrids, StartLinesHoldTheSoilWaterOfTheControlCellAndTheMeanOfAllCells) {
    // Weights of 0.5 must not change the mean of equal columns.
    model->AddGrid("RelCellArea", 0.5f);
    soil_section_text s;
    s.control_cell = "2 2";
    ASSERT_EQ(Build(s), 0) << os.str();
    double column = 0.0;
    // Theta times 0.25 m gives metres of water. The columns are equal, so this one sum serves as
    // the mean of the cells and, times 1000, as the control cell's mm.
    for (int k = 1; k <= 4; ++k) column += soil->stacks.theta[2][2][k] * 0.25;
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "soil water content (for control point r=2 c=2) at model-start: %lf mm\n"
                  "mean soil water content for all cells at model-start: %lf m^3/m^2\n",
                  column * 1000.0, column);
    // Compares from the first matching text to the end of the log, so nothing may follow the two
    // lines. If the text were missing, substr would throw and the test would fail.
    EXPECT_EQ(dir.Read("modell.log").substr(dir.Read("modell.log").find("soil water content")), expected);
}

TEST_F(SoilGrids, PondsAndDrainsAddTheirGridsAndStatistics) {
    float** max_pond = Grid("max_ponding_storage", 0.05f);
    float** depth = Grid("drainage_depth", 0.0f);
    Grid("drainage_distance", 20.0f);
    const float depths[3][3] = {{0, 0.01f, 0.25f}, {0.26f, 0.3f, 1.0f}, {5.0f, -1.0f, 0.5f}};
    // Layers are 0.25 m thick. A depth of 0.26 m still counts as layer 1 and 0.3 m as layer 2; 5 m
    // is held at the last layer, 4. Depths of 0.01 m and -1 m give 0, a cell without drains.
    const float levels[3][3] = {{kNodata, 0, 1}, {1, 2, 4}, {4, 0, 2}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) depth[r][c] = depths[r - 1][c - 1];
    soil_section_text s;
    s.pond = "1";
    s.drainage = "1";
    ASSERT_EQ(Build(s), 0) << os.str();
    ASSERT_EQ(SetupTracers(), 0) << os.str();
    EXPECT_FLOAT_EQ(max_pond[2][2], 50.0f);  // mm, converted once
    EXPECT_FLOAT_EQ(max_pond[1][1], 0.05f);  // outside the subbasins
    EXPECT_EQ(Of("ponding_storage")[2][2], 0.0f);
    float** level = Of("drainage_level");
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            if (r + c > 2) {
                EXPECT_EQ(level[r][c], levels[r - 1][c - 1]) << r << " " << c;
            }
    EXPECT_EQ(soil->description, "+dr,+po,");
    EXPECT_NE(dir.Read("stat0.txt").find("drainage discharge [mm per zone] (QDRAIN)"), std::string::npos);
    EXPECT_NE(dir.Read("stat7.txt").find("ponding water storage content [mm per zone]  "), std::string::npos);
}

// Saves the state of one model and builds others from it. The values changed by hand differ from
// the start values, so finding them again shows that they came from the files.
TEST_F(SoilGrids, StoredStateIsReadFromTheGridLines) {
    Grid("max_ponding_storage", 0.05f);
    soil_section_text s;
    s.pond = "1";
    ASSERT_EQ(Build(s), 0) << os.str();
    // The state of this model, written under the file names of its lines.
    soil->stacks.theta[2][2][3] = 0.3f;
    Of("baseflow")[2][2] = 6.0f;  // mm per step in the file
    Of("ponding_storage")[2][2] = 4.0f;
    soil->WriteStackGrid("grid3.asc", soil->stacks.theta, 4);
    soil->WriteStackGrid("grid4.asc", soil->stacks.hydraulic_heads, 4);
    soil->WriteStackGrid("grid5.asc", soil->stacks.geodetic_heads, 4);
    // Written now, while the stack is at hand, with one layer too few; at the end it takes the
    // place of grid3.asc.
    soil->WriteStackGrid("short.bin", soil->stacks.theta, 3);
    const std::pair<const char*, const char*> files[] = {{"grid7.asc", "groundwater_distance"},
                                                         {"grid8.asc", "Theta_in_GWLEVEL"},
                                                         {"grid10.asc", "groundwater_level"},
                                                         {"grid16.asc", "baseflow"},
                                                         {"grid19.asc", "ponding_storage"}};
    for (const auto& [file, label] : files) soil->WriteGrid(file, Of(label));
    // Kept as a number, since the builds below release this model and its grids.
    const float level = Of("groundwater_level")[2][2];

    for (const char* readgrid : {"1", "3"})
        for (const char* pond : {"1", "0"}) {
            s.readgrid = readgrid;
            s.pond = pond;
            // Emptied so that the count below takes in the messages of this one build.
            os.str("");
            ASSERT_EQ(Build(s), 0) << os.str();
            std::size_t reads = 0;
            for (std::size_t at = os.str().find("reading grid"); at != std::string::npos;
                 at = os.str().find("reading grid", at + 1))
                ++reads;
            // Three stacks and five single grids are read, 8 in sum. Without ponds the file of
            // ponding_storage is not read and 7 remain.
            EXPECT_EQ(reads, *pond == '1' ? 8u : 7u) << readgrid << pond;
            EXPECT_EQ(soil->stacks.theta[2][2][3], 0.3f);
            EXPECT_EQ(Of("groundwater_level")[2][2], level);
            // From mm per step to m/s: 1000 mm per m times 60 s gives 60000, and the step has 60
            // minutes. 6 mm become about 1.67e-6 m/s.
            EXPECT_FLOAT_EQ(Of("baseflow")[2][2], 6.0f / (60000.0f * 60.0f));  // m/s
            if (*pond == '1') {
                EXPECT_EQ(Of("ponding_storage")[2][2], 4.0f);
            }
        }
    // A theta stack of 3 levels below level 0 for 4 layers.
    std::filesystem::rename("short.bin", "grid3.asc");
    os.str("");
    // s still has the last pass of the loops, readgrid 3 without ponds, so theta is read again and
    // the short stack ends the set-up.
    EXPECT_EQ(Build(s), 13);
    EXPECT_NE(os.str().find("wrong number of levels in stack grid3.asc (there are 3 level, it must be 4\n"),
              std::string::npos)
        << os.str();
}

TEST_F(SoilGrids, LakeCellsStartSaturatedAndWithMethod2LieAPondLower) {
    float** lakes = Grid("lake_codes", kNodata);
    lakes[2][2] = 1.0f;
    float** max_pond = Grid("max_ponding_storage", 0.05f);
    Grid("drainage_depth", 0.3f);
    Grid("drainage_distance", 20.0f);
    // Method 1 leaves elevation, slope and drains as they are, method 2 changes them for the lake
    // cell.
    for (int method : {1, 2}) {
        soil_section_text s;
        s.pond = "1";
        s.drainage = "1";
        s.lake_section = "[lake_model]\n1 flow control parameter\n" + std::to_string(method) + " method\n";
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                // A build changes both grids in place: the ponding depth becomes mm and method 2
                // lowers the elevation. Without the reset, the second pass would start from 50
                // instead of 0.05.
                elevation[r][c] = 500.0f;
                max_pond[r][c] = 0.05f;  // m, as read
            }
        ASSERT_EQ(Build(s), 0) << os.str();
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(soil->stacks.theta[2][2][k], 0.45f) << method << k;
        EXPECT_LT(soil->stacks.theta[2][3][1], 0.45f);  // no lake
        // Level 1 at distance 0 puts the groundwater at the surface.
        EXPECT_EQ(Of("groundwater_level")[2][2], 1.0f);
        EXPECT_EQ(Of("groundwater_distance")[2][2], 0.0f);
        const bool adjusted = method == 2;
        // A depth of 0.3 m would give level 2; method 2 replaces it by -1 in the lake cell.
        EXPECT_EQ(Of("drainage_level")[2][2], adjusted ? -1.0f : 2.0f);
        EXPECT_EQ(Of("slope_angle")[2][2], adjusted ? 0.0f : 10.0f);
        // The cell is lowered by its ponding depth, 500 - 0.05 = 499.95 m, while its neighbour
        // without a lake stays at 500.
        EXPECT_FLOAT_EQ(elevation[2][2], adjusted ? 499.95f : 500.0f);
        EXPECT_EQ(elevation[2][3], 500.0f);
    }
}

TEST_F(SoilGrids, LakeSectionFailures) {
    Grid("lake_codes", 1.0f);
    struct Case {
        const char* pond;
        const char* method;
        int status;
        const char* message;
    };
    // The first case has a valid method but no ponds, the second a number outside 1 and 2, the
    // third a text that is no number.
    const Case cases[] = {
        {"0", "1", 212, "Error in initialization method for [lake_model].\npond_use must be set in unsatzon_model\n"},
        {"1", "3", 211, "Allowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN).\n"},
        {"1", "x", 17, "initialization method for "},
    };
    Grid("max_ponding_storage", 0.05f);
    for (const Case& c : cases) {
        soil_section_text s;
        s.pond = c.pond;
        s.lake_section = std::string("[lake_model]\n1 flow control parameter\n") + c.method + " method\n";
        os.str("");
        EXPECT_EQ(Build(s), c.status) << c.method;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        // A failed set-up must not leave the section file open.
        EXPECT_EQ(soil->control_file, nullptr);
    }
    // Without a lake grid lake modelling is off.
    model->table[soil->FindGridIndex("lake_codes")].label = "no_lakes";
    os.str("");
    // This section text has no [lake_model] part. Status 0 shows that it is not asked for once the
    // lake grid cannot be found.
    ASSERT_EQ(Build(soil_section_text{}), 0);
    EXPECT_NE(os.str().find("WARNING --> no LAKE-grid was found in unsatzon_model\nLake modelling is switched off "
                            "for unsatzon_model.\n"),
              std::string::npos);
}

TEST_F(SoilGrids, GridValuesUsedAsTableIndicesAreChecked) {
    irrigation_type_class types[2];
    // Entry 0 is no irrigation type: its code holds the number of types, as soils[0].code does,
    // and gives the upper end of the range in the messages.
    types[0].code = 1;
    types[1].psi_dry = 3.0;
    types[1].psi_wet = 0.5;
    float** codes = Grid("irrigation_codes", 0.0f, "irr.asc");
    // Set before the builds, since Build hands this pointer to the model's constructor.
    irrigation = types;
    struct Case {
        float soil, irrigation;
        int status;
        const char* message;
    };
    // Irrigation code 0 is allowed and means none, whereas a soil code has to name an entry of the
    // table, so nodata inside a subbasin is refused too.
    const Case cases[] = {
        {1, 0, 0, ""},  // 0: no irrigation
        {1, 1, 0, ""},
        {2, 0, 199, "soil_types grid soil_types.asc: row 3, column 2 holds 2, which is no soil type of the soil "
                    "table (1 to 1)\n"},
        {kNodata, 0, 199, "row 3, column 2 holds -9999, which is no soil type"},
        {1, 2, 199, "irrigation_codes grid irr.asc: row 3, column 2 holds 2, which is no type of the irrigation "
                    "table (1 to 1)\n"},
    };
    for (const Case& c : cases) {
        soil_types[3][2] = c.soil;
        codes[3][2] = c.irrigation;
        os.str("");
        EXPECT_EQ(Build(soil_section_text{}), c.status) << c.soil << " " << c.irrigation;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }
    // With the table the thresholds and the root-zone moisture are computed.
    soil_types[3][2] = 1.0f;
    codes[3][2] = 1.0f;
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    // The dry suction of 3.0 gives the lower threshold and the wet one of 0.5 the upper, since
    // soil holds less water at a higher suction.
    EXPECT_FLOAT_EQ(Of("SBLOW_grid")[3][2], static_cast<float>(soils[1].ThetaFromSuction(2, 3.0)));
    EXPECT_FLOAT_EQ(Of("SBHIGH_grid")[3][2], static_cast<float>(soils[1].ThetaFromSuction(2, 0.5)));
    EXPECT_EQ(Of("SBLOW_grid")[3][3], kNodata);  // code 0
    const float* theta = soil->stacks.theta[3][2];
    // The mean of the relative saturations, theta over the saturated 0.45, of the layers within
    // the roots: 0.5 m / 0.25 m = 2.
    const float sb = (theta[1] / 0.45f + theta[2] / 0.45f) / 2.0f;  // root depth 0.5 m: layers 1 and 2
    EXPECT_NEAR(Of("SB_1_grid")[3][2], sb, 1e-6);
    // The grid holds a suction, derived from the relative saturation in SB_1_grid.
    EXPECT_FLOAT_EQ(Of("MeanThetaInRootZone")[3][2], static_cast<float>(soils[1].SuctionFromTheta(1, Of("SB_1_grid")[3][2])));
    EXPECT_EQ(soil->description, "+ir,");

    // A soil type of fewer layers than the model's cannot give its columns.
    soils.push_back(soils[1]);
    // The count has to grow with the table, or code 2 would be refused as out of range before its
    // layers are looked at.
    soils[0].code = 2;
    soils[2].layer_count = 3;
    // push_back may have moved the elements, so the context needs the new address.
    model->ctx.soil_table = soils.data();
    soil_types[2][2] = 2.0f;
    os.str("");
    EXPECT_EQ(Build(soil_section_text{}), 199);
    EXPECT_NE(os.str().find("row 2, column 2 holds 2, a soil type of 3 layers; unsatzon_model needs 4 layers"),
              std::string::npos)
        << os.str();
    soil_types[2][2] = 1.0f;
}

TEST_F(SoilGrids, IceFirnMakesTheSubbasinOfEachOfItsCellsAGlacierSubbasin) {
    soil_section_text s;
    TwoSubbasins(s);
    float** ice = Grid("ice_firn", kNodata);
    ice[2][1] = 0.0f;  // not nodata
    ASSERT_EQ(Build(s), 0) << os.str();
    // The cell (2,1) lies in subbasin 1, and one such cell is enough. Entry 0 is unused because
    // codes count from 1.
    EXPECT_EQ(soil->glacier_subbasins, (std::vector<char>{0, 1, 0}));
}

TEST_F(SoilGrids, TravelTimesBecomeIntervalsWeightedPerSubbasin) {
    soil_section_text s;
    TwoSubbasins(s);
    float** times = Grid("flow_times", 90.0f, "fzt.asc");
    // One second more than the step of 3600 s, so this cell falls into interval 2, while 90 s
    // stays in interval 1.
    times[1][3] = 3601.0f;  // subbasin 1: intervals 1, 2, 1
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_EQ(soil->description, "+ft,");
    ASSERT_EQ(SetupTracers(), 0) << os.str();
    // The intervals under a label of their own: the travel times keep their
    // seconds for every other reader.
    float** intervals = Of("flow_time_intervals");
    ASSERT_NE(intervals, nullptr);
    EXPECT_EQ(intervals[1][3], 2.0f);
    EXPECT_EQ(intervals[1][2], 1.0f);
    EXPECT_EQ(times[1][3], 3601.0f);
    EXPECT_EQ(times[1][2], 90.0f);
    // The longest interval of each subbasin, again with an unused entry 0.
    EXPECT_EQ(soil->maxzeit, (std::vector<float>{0, 2, 1}));
    const zone_record* z = soil->zoneFZT_QD.Entries(0, 1);
    // Two of the three cells arrive in the first interval and one in the second.
    EXPECT_DOUBLE_EQ(z[1].rel, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(z[2].rel, 1.0 / 3.0);
    EXPECT_EQ(z[2].zonenwert, 2);
    EXPECT_EQ(z[1].RelCellSum, 3.0);  // the whole subbasin
    EXPECT_EQ(z[2].RelCellSum, 1.0);
    EXPECT_EQ(z[1].n, 0.0);
    // The interflow zones start with the same weights.
    EXPECT_EQ(soil->zoneFZT_QI.Entries(0, 1)[1].RelCellSum, 3.0);
    EXPECT_EQ(soil->zoneFZT_QI.Entries(0, 1)[2].RelCellSum, 1.0);
    EXPECT_DOUBLE_EQ(soil->zoneFZT_QI.Entries(0, 1)[2].rel, 1.0 / 3.0);
    EXPECT_EQ(soil->zoneFZT_QD.Entries(0, 2)[1].RelCellSum, 5.0);
    const std::string log = dir.Read("modell.log");
    EXPECT_NE(log.find("Fliesszeitverteilung:\nTG\t   1\t(  2\tZonen):\t0.667\t0.333\nTG\t   2\t(  1\tZonen):\t1.000\n"),
              std::string::npos)
        << log;
}

TEST_F(SoilGrids, TravelTimeFailures) {
    soil_section_text s;
    TwoSubbasins(s);
    float** times = Grid("flow_times", 90.0f, "fzt.asc");
    // Every cell of subbasin 2 arrives in interval 2: its first zone is empty.
    for (int r = 2; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            if (subbasins[r][c] == 2.0f) times[r][c] = 4000.0f;
    ASSERT_EQ(Build(s), 0) << os.str();
    // The grid's values are valid one by one, so Build accepts them; the empty zone shows when the
    // zones are counted.
    EXPECT_EQ(SetupTracers(), 61);
    EXPECT_NE(os.str().find("Error in flow-travel-time grid: the first time zone of subbasin 2 has no cells!\n"),
              std::string::npos);
    // Cells that weigh nothing.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) times[r][c] = 90.0f;
    soil->Release();
    soil.reset();  // its entries free again before the weights are added
    model->AddGrid("RelCellArea", 0.0f)[2][1] = 1.0f;  // only subbasin 1 weighs
    ASSERT_EQ(Build(s), 0) << os.str();
    os.str("");
    EXPECT_EQ(SetupTracers(), 6);
    // os was emptied after Build, so this is the whole output of SetupTracers. Subbasin 2 does
    // have travel times, but with a total weight of 0 it is reported like one of nodata.
    EXPECT_EQ(os.str(), "looking for longest flow travel time\n...\nall cells in fzt.asc, subbasin 2 are NODATA!\n");
}

TEST_F(SoilGrids, WithoutTravelTimesEverySubbasinHasOneInterval) {
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    EXPECT_NE(os.str().find("ACHTUNG! Es wurde kein Fliesszeitengrid"), std::string::npos);
    ASSERT_EQ(SetupTracers(), 0) << os.str();
    // One interval that takes the whole runoff, a share of 1.0, lets the routing work without a
    // travel-time grid.
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(soil->maxzeit[static_cast<std::size_t>(i)], 1.0f);
        EXPECT_EQ(soil->zoneFZT_QD.Entries(0, i)[1].rel, 1.0);
        EXPECT_EQ(soil->zoneFZT_QI.Entries(0, i)[1].rel, 1.0);
    }
    EXPECT_NE(dir.Read("modell.log").find("Fliesszeitverteilung wird nicht berechnet (kein FZT-Grid eingelesen)\n"),
              std::string::npos);
}

// The start baseflow of a cell falls off exponentially with its groundwater distance. SetupTracers
// turns the cells' values into one area-weighted mean per subbasin, from which the runoff array
// starts.
TEST_F(SoilGrids, RoutingStartsFromTheMeanBaseflowOfEachSubbasin) {
    soil_section_text s;
    TwoSubbasins(s);
    s.rows[3] = "2 4";  // kelsqlat [m]
    s.rows[4] = "3 5";  // Q0 [mm per step]
    // With this code the build gets by with grid7.asc as its one stored grid; the codes 1 and 3 of
    // the test above read seven or eight.
    s.readgrid = "2";
    const float distances[3][3] = {{kNodata, -0.1f, -0.4f}, {-0.7f, -0.2f, -0.3f}, {-0.9f, -1.2f, -2.0f}};
    WriteAscii("grid7.asc", distances);
    float** weights = model->AddGrid("RelCellArea", 1.0f);
    // Unequal weights within subbasin 1 make the weighted mean differ from the plain one, so a
    // mean without weights would be noticed.
    weights[1][2] = 0.5f;
    ASSERT_EQ(Build(s), 0) << os.str();
    ASSERT_EQ(SetupTracers(), 0) << os.str();
    float** baseflow = Of("baseflow");
    double sum[3] = {}, weight[3] = {}, cells_mm = 0.0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            if (r + c == 2) continue;
            const int i = static_cast<int>(subbasins[r][c]);
            // Q0 * exp(distance / kelsqlat): for (1,2) this is 3 * exp(-0.1 / 2) = 2.854 mm. The
            // exponent is negative, so deeper groundwater gives less.
            const double mm = (i == 1 ? 3.0 : 5.0) * std::exp(distances[r - 1][c - 1] / (i == 1 ? 2.0 : 4.0));
            EXPECT_NEAR(baseflow[r][c] * 60000.0 * 60.0, mm, 1e-4) << r << c;
            EXPECT_EQ(Of("_oldDELTAGW_")[r][c], baseflow[r][c]);
            sum[i] += weights[r][c] * mm;
            weight[i] += weights[r][c];
            cells_mm += weights[r][c] * mm;
        }
    runoff_array qg = soil->GetQg();
    double routed = 0.0;
    for (int i = 1; i <= 2; ++i) {
        EXPECT_NEAR(qg[0][i], sum[i] / weight[i], 1e-5) << i;
        // Mean times weight gives back the subbasin's water, 2.5 being the weight of subbasin 1,
        // so that the sum can be compared with that of the cells.
        routed += qg[0][i] * weight[i];
        // The records are left empty for the step.
        EXPECT_EQ(soil->zone_table[i].sx, 0.0);
        EXPECT_EQ(soil->zone_table[i].RelCellSum, 0.0);
    }
    EXPECT_NEAR(routed, cells_mm, 1e-4);  // no water gained or lost
    EXPECT_EQ(qg[0][0], 0.0f);
    EXPECT_EQ(soil->GetQBb()[0][1], 0.0f);
    EXPECT_EQ(soil->GetRiverflowTable(), nullptr);  // no groundwater model
    EXPECT_EQ(soil->FindGridIndex("_river_infiltration_"), 0);
}

TEST_F(SoilGrids, GroundwaterModelGetsTheRiverExchangeTable) {
    soil_section_text s;
    s.surface_water_interaction = "2";
    float** links = Grid("river_links", 3.0f, "links.asc");
    for (const char* label : {"river_depth", "river_width", "kolmation", "aquifer_thickness_1", "gw_storage_coeff_1"})
        Grid(label, 1.0f);
    struct Case {
        float link;
        int status;
    };
    // 0 and below, nodata among them, are cells without a river.
    const Case cases[] = {{8, 0}, {0, 0}, {-1, 0}, {kNodata, 0}, {9, 199}, {2.5f, 199}};
    for (const Case& c : cases) {
        links[2][2] = c.link;
        ASSERT_EQ(Build(s), 0) << os.str();
        // Build makes a new object, so the switch has to be set again after it, and before
        // SetupTracers, which creates the river table and checks the links.
        soil->groundwater_switch = 1;
        os.str("");
        EXPECT_EQ(SetupTracers(), c.status) << c.link << os.str();
        if (c.status != 0) {
            EXPECT_NE(os.str().find("river_links grid links.asc: row 2, column 2 holds "), std::string::npos);
        }
    }
    links[2][2] = 3.0f;
    ASSERT_EQ(Build(s), 0) << os.str();
    soil->groundwater_switch = 1;
    ASSERT_EQ(SetupTracers(), 0) << os.str();
    riverflow_record* table = soil->GetRiverflowTable();
    ASSERT_NE(table, nullptr);
    // One record per subbasin code from 1 to 8 and one for index 0, which start without flow.
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(table[i].flowm3s, 0.0) << i;
    EXPECT_EQ(model->table[soil->FindGridIndex("_river_infiltration_")].file_name, "grid17.asc");
    EXPECT_EQ(Of("_river_exfiltration_")[1][1], kNodata);
    EXPECT_NE(dir.Read("stat12.txt").find("re-infiltration from rivers [mm per Zone]"), std::string::npos);
    // Gives the table back without releasing the model, which must then answer nullptr and not the
    // old address.
    soil->ReleaseTracers();
    EXPECT_EQ(soil->GetRiverflowTable(), nullptr);
}

TEST_F(SoilGrids, WithoutTheSlopeGridTheSetUpNamesTheSectionThatDerivesIt) {
    // soil is still empty at this point, so the entry is looked up in the grid table itself.
    const int i = IndexOf("slope_angle");
    ASSERT_GT(i, 0);
    model->table[i].label = "slope";
    EXPECT_EQ(Build(soil_section_text{}), 33);
    const std::string o = os.str();
    const auto message = o.find("slope_angle not found in memory,");
    ASSERT_NE(message, std::string::npos) << o;
    // Searches from the message onwards, so that the section name counts only if it comes with
    // this message.
    EXPECT_NE(o.find("[radiation_correction]", message), std::string::npos) << o;
    model->table[i].label = "slope_angle";
}

TEST_F(SoilGrids, FullGridTableIsError12WithTheModelsOwnText) {
    // Gives the free entries a label but no grid, so that the model finds no place for its first
    // own grid.
    for (int k = 2; k < gridmaxanzahl; ++k)
        if (!model->table[k].label) model->table[k].label = "taken";
    EXPECT_EQ(Build(soil_section_text{}), 12);
    EXPECT_NE(os.str().find("no more free grids in memeory, (max. 500)!\n"), std::string::npos) << os.str();
    // The fixture clears entries by their grid pointer and would pass over these, which have none
    // from the test.
    for (int k = 2; k < gridmaxanzahl; ++k)
        if (model->table[k].label == "taken") model->table[k].label.reset();
}

}  // namespace
