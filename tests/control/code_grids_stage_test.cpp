/*
 * Checks the stages that turn the codes in land use, soil and irrigation grids into positions in
 * the tables of the control file, and those that make soil parameter grids from the result. Most
 * tests write a small basin, run the reader up to a stage and compare its grids, messages and
 * status. Stages run in order within one reader, so a test can stop, clear the output or add a
 * grid, and then go on. Later stages work on the replaced codes, not on those in the files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/code_renumbering.h"
#include "control/defltuzr.h"
#include "control/multilayer_landuse_class.h"
#include "standard_grids_fixture.h"

namespace {

using fqtest::kNo;

// Cells (1, 1) and (2, 3) lie outside the domain; many expectations below rest on what happens to
// the codes there.
const std::vector<std::vector<float>> kZones = {{kNo, 1, 1}, {2, 2, kNo}};
const std::string kRule(71, '-');

// The landuse text may hold two sections, [multilayer_landuse] ahead of [landuse_table].
std::string Tables(const std::string& irrigation, const std::string& landuse, const std::string& soil) {
    return fqtest::ModelTime() + "[radiation_correction]\n0 off\n" + irrigation + landuse + soil;
}

struct CodeGrids : fqtest::BasinRun {
    // The zone grid and one code grid with its label.
    void Basin(const std::string& label, const std::vector<std::vector<float>>& codes, const std::string& tables) {
        // The file names are the same at every call, so a further call within a test overwrites
        // the basin and starts again with a new reader.
        dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
        dir.Write("dem.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 500)));
        dir.Write("codes.asc", fqtest::AsciiGrid(codes));
        Make(fqtest::GridSections("zones.asc", "dem.asc", {"codes.asc " + label + " 0"}) + tables);
    }
    // The expected rows count from 0 and the grid from 1. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    void ExpectGrid(const std::string& label, const std::vector<std::vector<float>>& expected) {
        float** g = Grid(label);
        ASSERT_NE(g, nullptr) << label;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) EXPECT_EQ(g[r][c], expected[r - 1][c - 1]) << label << " " << r << "," << c;
    }
};

const std::string kNoIrrigation = "[irrigation]\n0 off\n";
const std::string kNoLanduse = "[landuse_table]\n0\n";
const std::string kNoSoil = "[soil_table]\n0\n";
// Variant 2 soil line after its code and name.
const std::string kSoilValues = " 25 35 1e-5 300 1 0.45 0.05 2 1.5 2 0.2 1000 0.9\n";
// Begins with the name, so a table line is just the code followed by this text.
const std::string kLanduseValues =
    " meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
    " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n";

TEST_F(CodeGrids, SoilCodesBecomePositions) {
    // Table codes 20, 10; cells outside the domain are replaced only when
    // they match.
    Basin("soil_types", {{20, 10, 20}, {20, 10, 55}},
          Tables(kNoIrrigation, kNoLanduse, "[soil_table]\n2\n20 a" + kSoilValues + "10 b" + kSoilValues));
    ASSERT_EQ(RunUntil(15), 0) << os.str();
    // Drops the output of the earlier stages, so that the exact comparison covers stage 16 alone.
    os.str("");
    ASSERT_EQ(RunUntil(16), 0) << os.str();
    EXPECT_EQ(os.str(),
              "1.: checking soil type codes\n2.:replacing soil type codes codes.asc\n20 replaced by 1 ...\n"
              "10 replaced by 2 ...\n");
    // 20 is the first table line and 10 the second. The outside cell (1, 1) held 20 and is
    // replaced as well; 55 at (2, 3) matches nothing and stays without stopping the run.
    ExpectGrid("soil_types", {{1, 2, 1}, {1, 2, 55}});
    EXPECT_EQ(reader->soil_grid, Grid("soil_types"));
}

TEST_F(CodeGrids, AFractionalCodeIsRefusedAtItsCell) {
    // 20.6 would be taken as entry 20 without a word.
    Basin("soil_types", {{20, 10, 20}, {20.6f, 10, 55}},
          Tables(kNoIrrigation, kNoLanduse, "[soil_table]\n2\n20 a" + kSoilValues + "10 b" + kSoilValues));
    ASSERT_EQ(RunUntil(15), 0) << os.str();
    // The cell lies inside the domain. The status is the one an unknown soil code gives.
    EXPECT_EQ(RunUntil(16), 32) << os.str();
    EXPECT_NE(os.str().find("value refused in codes.asc, row 2, column 1, soil_types: 20.6; expected a whole number"),
              std::string::npos)
        << os.str();
}

TEST_F(CodeGrids, UnknownCodesStopTheRun) {
    struct Case {
        const char* name;
        std::string label;
        std::string tables;
        int code;
        std::string message;
    } cases[] = {
        {"soil", "soil_types", Tables(kNoIrrigation, kNoLanduse, "[soil_table]\n1\n10 a" + kSoilValues), 32,
         "\n\n" + kRule + "\nsoil type 40 in grid codes.asc (soil_types)\nis not present in the control file \n" +
             kRule + "\n\n"},
        {"land use", "landuse", Tables(kNoIrrigation, "[landuse_table]\n1\n10" + kLanduseValues, kNoSoil), 31,
         "\n\n" + kRule + "\nland use 40 in grid codes.asc (landuse)\nis not present in the land use table in the "
                          "control file \n" +
             kRule + "\n\n"},
        {"multilayer", "landuse",
         Tables(kNoIrrigation,
                "[multilayer_landuse]\n1\n10 wood { Landuse_Layers = 10; }\n[landuse_table]\n1\n10" + kLanduseValues,
                kNoSoil),
         311, "\nland use 40 in grid codes.asc (landuse)\nis not present in the multilayer-landuse-table in the "
              "control file \n"},
        {"irrigation", "irrigation_codes",
         Tables("[irrigation]\n1 on\n[irrigation_table]\n1\n10 a 3 1 0.5 2\n", kNoLanduse, kNoSoil), 31,
         "\n\n" + kRule + "\nirrigation type 40 in grid codes.asc (irrigation_codes)\nis not present in the "
                          "irrigation table in the control file \n" +
             kRule + "\n\n"},
        {"empty soil table", "soil_types", Tables(kNoIrrigation, kNoLanduse, kNoSoil), 32,
         "\nsoil type 10 in grid codes.asc (soil_types)\n"},
    };
    for (const Case& c : cases) {
        // The 40 at (1, 1) is outside the domain and does not count; the one at (2, 2) stops the
        // run. With the empty soil table even 10 is unknown, and since the first domain cell, (1,
        // 2), holds it, the message names 10 instead of 40.
        Basin(c.label, {{40, 10, 10}, {10, 40, 10}}, c.tables);
        // Stage 16 is the last one needed here; a code that fails in an earlier stage ends the run
        // there, and its status comes back.
        EXPECT_EQ(RunUntil(16), c.code) << c.name << "\n" << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str();
    }
}

TEST_F(CodeGrids, IrrigationCodesAboveZeroAreChecked) {
    // Both 7s lie outside the domain, so the missing table line for 7 does no harm. Inside it, 0
    // and -1 have no line either, but only codes above zero need one; they keep their values.
    Basin("irrigation_codes", {{7, 5, 0}, {-1, 5, 7}},
          Tables("[irrigation]\n1 on\n[irrigation_table]\n1\n5 a 3 1 0.5 2\n", kNoLanduse, kNoSoil));
    ASSERT_EQ(RunUntil(16), 0) << os.str();
    ExpectGrid("irrigation_codes", {{7, 1, 0}, {-1, 1, 7}});
    ASSERT_NE(reader->irrigation_table, nullptr);
    EXPECT_EQ(reader->GetSettings().irrigation_table, reader->irrigation_table);
}

TEST_F(CodeGrids, MultilayerCodesAndTheirLayers) {
    const std::string landuse = "[landuse_table]\n2\n3" + kLanduseValues + "5" + kLanduseValues;
    Basin("landuse", {{11, 11, 12}, {12, 11, 11}},
          Tables(kNoIrrigation,
                 "[multilayer_landuse]\n2\n11 wood { Landuse_Layers = 5, 3; }\n12 field { Landuse_Layers = 3, "
                 "-9999; }\n" +
                     landuse,
                 kNoSoil));
    ASSERT_EQ(RunUntil(12), 0) << os.str();
    os.str("");
    ASSERT_EQ(RunUntil(13), 0) << os.str();
    // The layer codes are replaced one land use line at a time: first code 3, at position 1, in
    // both multilayer entries, then code 5, at position 2. That is why layer 2 of the first entry
    // is reported before its layer 1.
    EXPECT_NE(os.str().find("11 replaced by 1 ...\n12 replaced by 2 ...\n"
                            "Code replacement in MultiLayer-Landuse 1: changed Layer-Code #2 from 3 to 1\n"
                            "Code replacement in MultiLayer-Landuse 2: changed Layer-Code #1 from 3 to 1\n"
                            "Code replacement in MultiLayer-Landuse 1: changed Layer-Code #1 from 5 to 2\n"),
              std::string::npos)
        << os.str();
    // The grid now points into the multilayer table, where 11 is entry 1 and 12 is entry 2; only
    // the layer codes point into the land use table.
    ExpectGrid("landuse", {{1, 1, 2}, {2, 1, 1}});
    // The layers start at index 1, and index 0 is 2 for these entries of two layers. The layers 5,
    // 3 have become 2, 1.
    EXPECT_EQ(reader->multilayer_table[1].layer_codes, (std::vector<int>{2, 2, 1}));
    // -9999 stands for no land use in that layer and is kept; it is accepted here because it is
    // not the first layer.
    EXPECT_EQ(reader->multilayer_table[2].layer_codes, (std::vector<int>{2, 1, -9999}));

    struct Case {
        const char* layers;
        const char* message;
    } cases[] = {
        {"5, 4", "\nError: not all layer codes from landuse 11 from MultiLayer_Landuse-Table\nare present in the "
                 "landuse-table in the control file: Here, code 4 is missing.\n"},
        {"-9999, 5", "\nError: the first Layer code of each MultiLayer-Landuse Entry \nmust be a valid entry (not "
                     "9999 or larger):\nHere, line 1 contains -9999 as first layer code.\n"},
    };
    // The land use table holds 3 and 5 only, so layer code 4 has no line. -9999, accepted as a
    // second layer above, is refused as the first one.
    for (const Case& c : cases) {
        Basin("landuse", {{11, 11, 11}, {11, 11, 11}},
              Tables(kNoIrrigation,
                     std::string("[multilayer_landuse]\n1\n11 wood { Landuse_Layers = ") + c.layers + "; }\n" +
                         landuse,
                     kNoSoil));
        EXPECT_EQ(RunUntil(13), 311) << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }
}

TEST(CodeRenumbering, SwappedCodesAndCodesGivenTwice) {
    // 2 x 2 grid: rows 0..2, columns 0..2.
    std::vector<float> cells(9, 0.0f);
    // Row pointers into one block, so that the cells can be addressed from 1; row 0 and column 0
    // are padding.
    std::vector<float*> rows = {&cells[0], &cells[3], &cells[6]};
    float** g = rows.data();
    g[1][1] = 1;
    g[1][2] = 2;
    // The fraction is cut off: 2.9 counts as code 2 and becomes position 1. The next value is too
    // large for any int code and must come through unchanged.
    g[2][1] = 2.9f;
    g[2][2] = 1e30f;
    // The list gives the code at each position, with index 0 unused: code 2 is at 1 and code 1 at
    // 2. Each cell must be replaced once only; going through the codes in turn over the whole grid
    // would change 1 to 2 and then back to 1.
    fq::ReplaceCodesByPositions(g, 2, 2, {0, 2, 1});
    EXPECT_EQ(g[1][1], 2.0f);
    EXPECT_EQ(g[1][2], 1.0f);
    EXPECT_EQ(g[2][1], 1.0f);
    EXPECT_EQ(g[2][2], 1e30f);
    // Code 5 at positions 2 and 3 goes to 3; a code at its own position stays.
    g[1][1] = 5;
    g[1][2] = 1;
    fq::ReplaceCodesByPositions(g, 2, 2, {0, 1, 5, 5});
    EXPECT_EQ(g[1][1], 3.0f);
    EXPECT_EQ(g[1][2], 1.0f);
}

TEST_F(CodeGrids, SoilParameterGridsOfTheOldMethod) {
    dir.Write("root.asc", fqtest::AsciiGrid({{9, 0.5f, 2}, {1, 1.5f, 9}}));
    Basin("soil_types", {{10, 10, 20}, {20, 10, 10}},
          Tables(kNoIrrigation, kNoLanduse, "[soil_table]\n2\n10 sand 20 30 2e-5 250\n20 loam 30 45 1e-6 300\n"));
    // Set after Basin, which makes the reader, and before the soil table is read: its lines here
    // have the short form with four values after the name.
    reader->model_variant = 1;
    ASSERT_EQ(RunUntil(16), 0) << os.str();
    // The land-use layer grids give the root depth of layer 1.
    float** root = reader->matrix<float>(1, 2, 1, 3);
    const float depth[2][3] = {{9, 0.5f, 2}, {1, 1.5f, 9}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) root[r][c] = depth[r - 1][c - 1];
    // The next free entry, as the grids beyond the zone and elevation grids start at 3.
    const int entry = reader->grid_count + 3;
    reader->RegisterGrid(entry, "root.asc", root, nullptr, 1, "root_depth1", 0);
    // Counts the grid added by hand, so that those made in stage 17 are placed after it.
    ++reader->grid_count;
    ASSERT_EQ(RunUntil(17), 0) << os.str();

    // Root depth times the first soil value times 10. Cell (1, 2) has soil 10: 0.5 * 20 * 10 =
    // 100; cell (1, 3) has soil 20: 2 * 30 * 10 = 600. The depths of 9 lie outside the domain and
    // give nodata.
    ExpectGrid("available_soil_moisture",
               {{kNo, 0.5f * 20 * 10, 2.0f * 30 * 10}, {1.0f * 30 * 10, 1.5f * 20 * 10, kNo}});
    ExpectGrid("hydraulic_conductivity", {{kNo, 2e-5f, 1e-6f}, {1e-6f, 2e-5f, kNo}});
    // The second soil value is a percentage and is stored as a fraction: 30 becomes 0.3.
    ExpectGrid("fillable_porosity", {{kNo, 30 * 0.01f, 45 * 0.01f}, {45 * 0.01f, 30 * 0.01f, kNo}});
    EXPECT_EQ(table[reader->available_soil_moisture_entry].file_name, "codes.$fk");
    EXPECT_EQ(table[reader->fillable_porosity_entry].label.value_or(""), "fillable_porosity");
    for (const char* f : {"codes.$fk", "codes.$k", "codes.$na"}) {
        const fqtest::BinaryGrid b = fqtest::ReadBinaryGrid(dir / f);
        // The first header value is the number of columns.
        EXPECT_EQ(b.header[0], 3.0f) << f;
        EXPECT_EQ(b.at(1, 1), kNo) << f;
    }
    EXPECT_EQ(fqtest::ReadBinaryGrid(dir / "codes.$na").at(2, 1), 45 * 0.01f);
    EXPECT_EQ(reader->fillable_porosity, Grid("fillable_porosity"));
}

TEST_F(CodeGrids, SoilParameterGridsOnlyForVariantOneAndKeptWhenGiven) {
    const std::string soil = "[soil_table]\n1\n10 sand 20 30 2e-5 250\n";
    dir.Write("k.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 7)));
    dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
    dir.Write("dem.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 500)));
    dir.Write("codes.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 10)));
    Make(fqtest::GridSections("zones.asc", "dem.asc",
                              {"codes.asc soil_types 0", "k.asc hydraulic_conductivity 0",
                               "k.asc available_soil_moisture 0"}) +
         Tables(kNoIrrigation, kNoLanduse, soil));
    // One file serves both labels, so of the three parameter grids only fillable_porosity is left
    // to be made.
    reader->model_variant = 1;
    ASSERT_EQ(RunUntil(17), 0) << os.str();
    // The given 7 stays, although the soil line has 2e-5.
    EXPECT_EQ(Grid("hydraulic_conductivity")[1][2], 7.0f);
    EXPECT_EQ(Grid("available_soil_moisture")[1][2], 7.0f);
    EXPECT_EQ(Grid("fillable_porosity")[1][2], 30 * 0.01f);
    // A grid that was given is not written out under a created name.
    EXPECT_FALSE(std::filesystem::exists(dir / "codes.$k"));

    // The new reader is left at the variant it starts with, and the soil line has the longer form;
    // stage 17 then ends without error and makes no porosity grid, so the label is not found.
    Basin("soil_types", fqtest::Constant(2, 3, 10),
          Tables(kNoIrrigation, kNoLanduse, "[soil_table]\n1\n10 a" + kSoilValues));
    ASSERT_EQ(RunUntil(17), 0) << os.str();
    EXPECT_EQ(Grid("fillable_porosity"), nullptr);
}

}  // namespace
