/*
 * Builds a soil model from a generated control section and checks what the set-up makes of it:
 * settings, values per subbasin, fault codes and the state after release. Each test takes a
 * soil_section_text, whose defaults form a valid section, changes the fields it is about and hands
 * it to Build, which has to run before anything is read from soil. Build returns the status, and
 * os collects the messages that the fault cases search and the other tests print when an
 * expectation fails. Subbasins are numbered 1 to 8 throughout, so index 0 of a per-subbasin array
 * belongs to none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "control/zone_parameter_block.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;

using SoilSection = fqtest::SoilModelFixture;

TEST_F(SoilSection, LinesAreReadIntoTheirSettings) {
    soil_section_text s;
    s.methode = "3";
    s.pond = "2";
    s.control_cell = "2 3";
    s.readgrid = "4";
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_EQ(soil->control_file, nullptr);  // closed after the last line
    EXPECT_EQ(soil->methode, 3);
    EXPECT_EQ(soil->pond, 2);  // any value but 1 is off
    // This value and those below that the test does not set above come from the fixture's default
    // text, so a change to those defaults has to be followed here.
    EXPECT_EQ(soil->k_sat_clay, 1e-8);
    EXPECT_EQ(soil->ini_gw_level, 2.0);
    EXPECT_EQ(soil->section.statistics[fq::kQDRAIN].file_name, "stat0.txt");
    EXPECT_EQ(soil->section.statistics[fq::kINFILT].code, 1016);
    EXPECT_EQ(soil->section.grids[fq::kSB_1_grid].file_name, "grid0.asc");
    EXPECT_EQ(soil->section.grids[fq::kIrrigationAmounts].write_code, 23);
    EXPECT_EQ(soil->control_row, 2);
    EXPECT_EQ(soil->control_column, 3);
    EXPECT_EQ(soil->control_files.front(), "cp0.txt");
    // The first and the last name pin both ends of the list, so a line skipped or read twice in
    // between would show.
    EXPECT_EQ(soil->control_files.back(), "cp5.txt");
    EXPECT_EQ(soil->GetReadGridParameter(), 4);
    EXPECT_EQ(soil->GetStorageFileName(), "storage.ftz");
    EXPECT_EQ(soil->min_dynamic_time_step, 60.0);
    EXPECT_EQ(soil->tail.substeps.file_name, "sub.stat");
    EXPECT_EQ(soil->tail.substeps_grid.file_name, "sub.asc");
    EXPECT_EQ(soil->vegetation_layers, 1);
    EXPECT_EQ(soil->vegetation.landuse.size(), 2u);
}

// One row of codes and the assignment expected from it. Entry 0 of column is only a filler that
// lets the subbasin's number serve as the index.
struct Columns {
    const char* codes;
    std::vector<int> column;  // per subbasin 1..8 the value column it takes
};

// A listed code opens a range that runs up to the next code. With "1 3 8" subbasins 1 and 2 take
// column 0, 3 to 7 column 1 and 8 column 2. Subbasins below the first code take the first column
// too, which is why "3 8" and "2 8" give the same result as "1 8".
TEST_F(SoilSection, SubbasinsTakeTheColumnOfTheirListedCode) {
    const Columns cases[] = {
        {"1\t8", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"3\t8", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"2 8", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"1 3 8", {0, 0, 0, 1, 1, 1, 1, 1, 2}},
        // A row that does not reach the largest code goes on into the next line.
        {"1 3\n8", {0, 0, 0, 1, 1, 1, 1, 1, 2}},
    };
    for (const Columns& c : cases) {
        soil_section_text s;
        s.codes = c.codes;
        const int n = c.column.back() + 1;  // the largest code has the last column
        // Column k holds kelsqd k + 1 h, kelsqi 0.0005 h, density 10 k, kelsqlat
        // k + 1 m (column 0: -1), Q0 k and snow fraction 0.1 k.
        std::array<std::string, 6> rows;
        for (int k = 0; k < n; ++k) {
            const std::string sep = k == 0 ? "" : "\t";
            rows[0] += sep + std::to_string(k + 1);
            rows[1] += sep + "0.0005";
            rows[2] += sep + std::to_string(10 * k);
            // The negative depth in column 0 stands for no recession and is expected as 0 below; a
            // depth of 0 would be refused with status 10.
            rows[3] += sep + (k == 0 ? std::string("-1") : std::to_string(k + 1));
            rows[4] += sep + std::to_string(k);
            // Appending the digit gives 0.0, 0.1 and 0.2, which equals 0.1 k only while k has a
            // single digit.
            rows[5] += sep + "0." + std::to_string(k);
        }
        s.rows = rows;
        ASSERT_EQ(Build(s), 0) << c.codes << "\n" << os.str();
        for (int i = 1; i <= 8; ++i) {
            const int k = c.column[static_cast<std::size_t>(i)];
            const auto at = static_cast<std::size_t>(i);
            // The section gives hours and the model holds minutes, so column 1 with 2 h is
            // expected as 120.
            EXPECT_FLOAT_EQ(soil->kelsqd[i], 60.0f * static_cast<float>(k + 1)) << c.codes << " " << i;
            // 0.0005 h would be 0.03 min; the expected 0.06 shows the lower bound of 0.001 h at
            // work.
            EXPECT_FLOAT_EQ(soil->kelsqi[i], 0.06f) << c.codes << " " << i;
            EXPECT_FLOAT_EQ(soil->subbasins.drainage_density[at], 10.0f * static_cast<float>(k)) << c.codes;
            // The model keeps the inverse of the depth: 2 m in column 1 becomes 0.5 per m.
            EXPECT_FLOAT_EQ(soil->subbasins.kelsqlat[at], k == 0 ? 0.0f : 1.0f / static_cast<float>(k + 1))
                << c.codes;
            EXPECT_FLOAT_EQ(soil->subbasins.Q0[at], static_cast<float>(k)) << c.codes;
            EXPECT_FLOAT_EQ(soil->subbasins.snow_runoff_fraction[at], 0.1f * static_cast<float>(k)) << c.codes;
            // Each subbasin keeps its own code here, not the listed code whose column it took.
            EXPECT_EQ(soil->subbasins.codes[at], static_cast<float>(i));
        }
        EXPECT_EQ(soil->subbasins.kelsqd[0], 0.0f);
    }
}

// The two columns go to subbasins 1 and 8. For kelsqi, 0.001 h lies exactly on the lower bound and
// 0.0009 h just under it, so both end at 0.06 min.
TEST_F(SoilSection, RecessionConstantsAreConverted) {
    soil_section_text s;
    s.rows = {"2\t0.0005", "0.001\t0.0009", "0\t0", "-1\t4", "0\t0", "0\t0"};
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_FLOAT_EQ(soil->GetKelsqd()[1], 120.0f);
    EXPECT_FLOAT_EQ(soil->GetKelsqd()[8], 0.06f);
    EXPECT_FLOAT_EQ(soil->GetKelsqi()[1], 0.06f);
    EXPECT_FLOAT_EQ(soil->GetKelsqi()[8], 0.06f);
    EXPECT_EQ(soil->subbasins.kelsqlat[1], 0.0f);  // no recession with depth
    // The inverse of 4 m is exact in binary, so no tolerance is needed.
    EXPECT_EQ(soil->subbasins.kelsqlat[8], 0.25f);
}

// One faulty section with the status Build has to return. The message needs to be only a part of
// the output, so some cases give the full text and others just its telling piece.
struct Failure {
    const char* what;
    soil_section_text section;
    int status;
    std::string message;
};

// Gives the default section with one change applied, so that a case shows nothing but its fault.
// The parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
soil_section_text With(void (*change)(soil_section_text&)) {
    soil_section_text s;
    change(s);
    return s;
}

// Status 8 stands for the output cell's row, 9 for its column, 10 for the codes and values of the
// subbasins, 17 for a section line that cannot be read and 91 for the method.
TEST_F(SoilSection, FaultsEndTheSetUpWithTheirCodes) {
    const std::string block = "\n-----------------error------------\n";
    const std::string path = (dir / "run.$$$").string();
    const Failure cases[] = {
        {"row beyond the grid", With([](soil_section_text& s) { s.control_cell = "4 2"; }), 8,
         "in modul unsatzon_model:\nrow index (4) for output-cell must be between 1 and 3 \n"},
        {"negative row", With([](soil_section_text& s) { s.control_cell = "-1 0"; }), 8,
         "row index (-1) for output-cell must be between 1 and 3 \n"},
        {"column outside the row's cells", With([](soil_section_text& s) { s.control_cell = "1 1"; }), 9,
         "in modul unsatzon_model:\ncolumn index (1) for output-cell must be between 2 and 3 \n"
         "all other cells in this row are nodata!\n"},
        {"column without a row", With([](soil_section_text& s) { s.control_cell = "0 1"; }), 9,
         "column index (1) for output-cell must be between 0 and 0 \n"},
        {"bad method", With([](soil_section_text& s) { s.methode = "1"; }), 91,
         "in modul unsatzon_model:\ninvalid method (1)\npossible values are:\n 2 for Finite Differences with fixed "
         "timestep\n 3 for Finite Differences with dynamically calculated timestep\n\n"},
        {"bad method after a bad row",
         With([](soil_section_text& s) {
             // Both settings are wrong, and the row's status has to win: the output cell is
             // checked before the method.
             s.methode = "1";
             s.control_cell = "4 2";
         }),
         8, "row index (4)"},
        {"bad method after a bad column",
         With([](soil_section_text& s) {
             // Row 1 has cells only in columns 2 and 3, so column 1 is refused, again ahead of the
             // method.
             s.methode = "1";
             s.control_cell = "1 1";
         }),
         9, "column index (1)"},
        {"code without subbasin", With([](soil_section_text& s) { s.codes = "1 9"; }), 10,
         block + "error! there is no code 9 (from " + path + ") for a subbasin in unsatzon_model" +
             fq::kZoneBlockHelp},
        {"code 0", With([](soil_section_text& s) { s.codes = "0 8"; }), 10, "error! there is no code 0 (from "},
        {"codes descending", With([](soil_section_text& s) { s.codes = "3 2 8"; }), 10,
         block + "error! the code 2 (from " + path + ") follows the code 3: the codes for the subbasins in " +
             "unsatzon_model have to ascend\n" + fq::kZoneBlockHelp},
        {"code repeated", With([](soil_section_text& s) { s.codes = "3 3 8"; }), 10, "follows the code 3"},
        {"code not a number", With([](soil_section_text& s) { s.codes = "1 x"; }), 10,
         block + "error reading code[1] for unsatzon_model" + fq::kZoneBlockHelp},
        {"code not whole", With([](soil_section_text& s) { s.codes = "1 2.5 8"; }), 10,
         "error reading code[2] for unsatzon_model"},
        {"kelsqd unreadable", With([](soil_section_text& s) { s.rows[0] = "1 x"; }), 10,
         block + "error reading kelsqd[8] for unsatzon_model" + fq::kZoneBlockHelp},
        {"kelsqi missing", With([](soil_section_text& s) { s.rows[1] = "1 ;"; }), 10, "error reading kelsqi[8] for "},
        {"density", With([](soil_section_text& s) { s.rows[2] = "x"; }), 10,
         "error reading channel network density[1] for "},
        {"kelsqlat", With([](soil_section_text& s) { s.rows[3] = "x"; }), 10, "error reading kelsqlat[1] for "},
        {"Q0", With([](soil_section_text& s) { s.rows[4] = "x"; }), 10, "error reading QB-Red.Faktor[1] for "},
        {"snow fraction", With([](soil_section_text& s) { s.rows[5] = "x"; }), 10,
         "error reading SnowRunoff_fraction[1] for "},
        {"kelsqlat 0", With([](soil_section_text& s) { s.rows[3] = "-1 0"; }), 10,
         block + "kelsqlat[8] = 0 for unsatzon_model has no finite inverse; a negative value means no recession\n" +
             fq::kZoneBlockHelp},
        {"section line unreadable", With([](soil_section_text& s) { s.pond = "x"; }), 17,
         "error in control file,  pond parameter of unsatzon_modelnot found!\n"},
        {"readgrid unreadable", With([](soil_section_text& s) { s.readgrid = "x"; }), 17,
         "read control parameter for storage grids for unsatzon_model"},
    };
    for (const Failure& c : cases) {
        // Without emptying the stream, a message left by an earlier case could satisfy the search
        // for this one.
        os.str("");
        // An expectation rather than an assertion, so one wrong status does not keep the remaining
        // cases from running.
        EXPECT_EQ(Build(c.section), c.status) << c.what << "\n" << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.what << "\n" << os.str();
        // The control file must not stay open after a fault either, wherever in the section the
        // reading stopped.
        EXPECT_EQ(soil->control_file, nullptr) << c.what;
    }
}

TEST_F(SoilSection, ReleaseKeepsTheSubbasinTableForTheModelsReleasedLater) {
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    // The address is noted before Release, since the test has to show that the same table remains
    // and not a new one.
    const zone_record* table = soil->zone_table;
    soil->Release();
    EXPECT_EQ(soil->zone_table, table);
    // Reading an entry after Release shows that the table still holds its contents, beyond the
    // pointer being unchanged.
    EXPECT_EQ(table[8].zonenwert, 8);
    EXPECT_EQ(soil->GetKelsqd(), nullptr);
    EXPECT_TRUE(soil->subbasins.kelsqlat.empty());
    // The model is destroyed with its own arrays already released, so its destructor has to cope
    // with that state.
    soil.reset();
}

}  // namespace
