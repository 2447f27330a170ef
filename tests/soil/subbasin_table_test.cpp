/*
 * Checks how a grid of subbasin codes becomes the soil model's zone table, from the ranking of the
 * codes through cell counts and areas to the limits at which set-up gives up. The fixture tests
 * change the shared 3 by 3 grid subbasins, call Build and then read either the zone data of soil
 * or the returned status and the messages. The limit tests need thousands of codes, so they bring
 * their own one-row grids, first for the ranking and completion functions alone and then for a
 * whole model.
 */
#include "soil/subbasin_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;
using fqtest::submodel_model;

using SubbasinTable = fqtest::SoilModelFixture;

TEST_F(SubbasinTable, CodesRankAscendingWithTheirCellsWeightsAndArea) {
    // Codes met in the order 5, 3, 9; every cell weighs 0.5.
    const float codes[3][3] = {{0, 5, 3}, {9, 9, 5}, {3, 3, 9}};
    // Only (1,1) has r + c = 2, so the condition leaves out exactly the cell outside the domain
    // and eight cells receive a code.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            if (r + c > 2) subbasins[r][c] = codes[r - 1][c - 1];
    model->AddGrid("RelCellArea", 0.5f);
    soil_section_text s;
    s.codes = "3 9";
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_NE(os.str().find("ranking zones from subbasins.asc for unsatzon_model\n"), std::string::npos);

    // Stops the test on a wrong count, because the loop below indexes the records 1 to 3.
    ASSERT_EQ(soil->number_of_zones, 3);
    EXPECT_EQ(soil->largest_zone_code, 9);
    const zone_record* z = soil->zone_table;
    // Code 3 stands in (1,3), (3,1) and (3,2), code 5 in (1,2) and (2,3), code 9 in (2,1), (2,2)
    // and (3,3). Element 0 is padding, since the ranks start at 1.
    const double cells[] = {0, 3, 2, 3};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(z[i].sx, cells[i]) << i;
        EXPECT_EQ(z[i].n, cells[i] / 2) << i;
        EXPECT_EQ(z[i].RelCellSum, cells[i] / 2) << i;
        // The share is one of weighted area, 1.5 of 4.0 for code 3, which equals 3 / 8 because the
        // weights are the same everywhere.
        EXPECT_DOUBLE_EQ(z[i].rel, cells[i] / 8) << i;
    }
    EXPECT_EQ(z[1].zonenwert, 3);
    EXPECT_EQ(z[2].zonenwert, 5);
    EXPECT_EQ(z[3].zonenwert, 9);
    // Record 0: 4 weighted cells of 1 km2.
    EXPECT_EQ(z[0].zonenwert, 1);
    EXPECT_EQ(z[0].n, 0);
    EXPECT_DOUBLE_EQ(z[0].rel, 4.0);
    // The index leads from a code to its record. Codes that no cell holds, such as 4, lead to 0,
    // which is why real ranks begin at 1.
    for (int code = 0; code <= 9; ++code) {
        const int expected = code == 3 ? 1 : code == 5 ? 2 : code == 9 ? 3 : 0;
        EXPECT_EQ(soil->zone_code_index[code], expected) << code;
    }
    // The codes row read "3 9": subbasin 5 takes the first column, and the
    // codes array ends holding each subbasin's code.
    EXPECT_EQ(soil->subbasins.codes, (std::vector<float>{0, 3, 5, 9}));
    // From now on the subbasin grid is the domain.
    EXPECT_EQ(soil->reference_grid, subbasins);
}

TEST_F(SubbasinTable, CellsOutsideTheZoneGridsRowsAreNotCounted) {
    // Cell (1,1) lies outside the application's domain: its code neither
    // becomes a subbasin nor adds to one (20 is beyond the largest code).
    subbasins[1][1] = 20.0f;
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    EXPECT_EQ(soil->number_of_zones, 8);
    EXPECT_EQ(soil->largest_zone_code, 8);
    double cells = 0.0;
    for (int i = 1; i <= 8; ++i) cells += soil->zone_table[i].sx;
    // A sum of 9 would show that (1,1) had been added to one of the eight records although it made
    // no record of its own.
    EXPECT_EQ(cells, 8.0);
}

// One code that set-up must reject. The field logged tells whether the message also has to reach
// modell.log or may appear in the program output only.
struct Refused {
    const char* what;
    float value;
    int status;
    const char* message;
    bool logged;
};

TEST_F(SubbasinTable, CodesThatAreNoSubbasinAreRefused) {
    const Refused cases[] = {
        {"not whole", 2.6f, 3, "wrong zone index 2.6 in subbasins.asc!\n Subbasin codes have to be whole numbers!\n",
         false},
        {"zero", 0.0f, 3, "zone code 0 in subbasins.asc is no subbasin for unsatzon_model!\n", false},
        {"above the range", 32768.0f, 3, "wrong zone index in subbasins.asc!\n Zones have to range from 0 to 32767!\n",
         true},
        {"negative", -1.0f, 3, "wrong zone index in subbasins.asc!\n Zones have to range from 0 to 32767!\n", true},
    };
    for (const Refused& c : cases) {
        // Cell (2,2) lies inside the domain, so its code is examined. Each case overwrites the one
        // before, which keeps a single bad code in the grid.
        subbasins[2][2] = c.value;
        // Removed so that text from an earlier case cannot satisfy or spoil the log check. The
        // path is relative and names the file read below only while the scratch folder is the
        // working directory.
        std::filesystem::remove("modell.log");
        os.str("");
        EXPECT_EQ(Build(soil_section_text{}), c.status) << c.what;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.what << "\n" << os.str();
        const std::string log = dir.Read("modell.log");
        if (c.logged)
            EXPECT_EQ(log, (dir / "run.$$$").string() +
                               ": unsatzon_model: wrong zone index in subbasins.asc!\n Zones have to range from 0 "
                               "to 32767!!\n")
                << c.what;
        else
            EXPECT_EQ(log, "") << c.what;
        // A refused set-up must not leave the control file open.
        EXPECT_EQ(soil->control_file, nullptr) << c.what;
    }
}

TEST_F(SubbasinTable, LargestCodeIsAccepted) {
    // Takes the place of code 8, so the codes are 1 to 7 and 32767. The large one ranks eighth,
    // and the index has to reach up to element 32767.
    subbasins[3][3] = 32767.0f;
    soil_section_text s;
    s.codes = "1 32767";
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_EQ(soil->largest_zone_code, 32767);
    EXPECT_EQ(soil->zone_code_index[32767], 8);
}

TEST_F(SubbasinTable, OnlyNodataOrNoWeightIsError7) {
    // The NODATA pass comes first because the zero weights, once added to the model, stay for the
    // rest of the test. Both causes must give the same status and message.
    for (bool weights : {false, true}) {
        if (weights) model->AddGrid("RelCellArea", 0.0f);
        else
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) subbasins[r][c] = submodel_model::kNodata;
        os.str("");
        EXPECT_EQ(Build(soil_section_text{}), 7) << weights;
        EXPECT_NE(os.str().find("all cells in subbasins.asc are NODATA!\n"), std::string::npos) << os.str();
        // Puts the codes 1 to 8 back, with NODATA at (1,1), so that the second pass fails because
        // of the weights alone.
        if (!weights) {
            int code = 1;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) subbasins[r][c] = r == 1 && c == 1 ? submodel_model::kNodata : code++;
        }
    }
}

// A single row of distinct codes 1..count.
struct CodeRow {
    // Holds one element more than there are codes, because columns count from 1 and element 0 is
    // unused.
    std::vector<float> cells;
    // Row pointers in the 1-based form the ranking expects. They point into cells, so a copy of
    // the struct would still refer to the original's data.
    std::vector<float*> rows;
    row_extent extents[2];
    explicit CodeRow(int count) : cells(static_cast<std::size_t>(count) + 1) {
        for (int c = 1; c <= count; ++c) cells[static_cast<std::size_t>(c)] = static_cast<float>(c);
        rows = {nullptr, cells.data()};
        extents[0] = {0, 0};
        extents[1] = {1, count};
    }
};

// The two steps have different limits: ranking takes both counts, while completion accepts 8000
// and refuses 8001. A caller therefore has to check the completion's result even after a
// successful ranking.
TEST(SubbasinLimits, OverEightThousandSubbasinsPassTheRankingAndFailItsCompletion) {
    for (int count : {8000, 8001}) {
        CodeRow g(count);
        fq::subbasin_table t;
        fq::subbasin_fault fault;
        ASSERT_TRUE(fq::RankSubbasinCodes(g.rows.data(), g.extents, 1, -9999.0f, t, fault)) << count;
        EXPECT_EQ(t.number, count);
        EXPECT_EQ(fq::CompleteSubbasins(g.rows.data(), nullptr, g.extents, 1, -9999.0f, 100.0f, t),
                  count > fq::kMaxSubbasins ? fq::subbasin_completion::too_many_subbasins
                                            : fq::subbasin_completion::ok)
            << count;
    }
}

}  // namespace

namespace {

// One row of `count` cells with the codes 1..count in "zonegrid_soilmodel"
// and one zone in the application's zone grid.
class WideModel : public memory_handling {
public:
    // Fills in just the context the constructor needs to reach the subbasin limits. The context
    // keeps raw pointers into this object, so the object must stay in place and outlive the model
    // built on it.
    explicit WideModel(int count) : count_(count) {
        table = NewGridTable();
        zones_grid = matrix<float>(1, 1, 1, count);
        codes_grid = matrix<float>(1, 1, 1, count);
        for (int c = 1; c <= count; ++c) {
            zones_grid[1][c] = 1.0f;
            codes_grid[1][c] = static_cast<float>(c);
        }
        table[1].label = "zone_grid";
        table[1].grid = zones_grid;
        table[2].label = "zonegrid_soilmodel";
        table[2].grid = codes_grid;
        table[2].file_name = "wide.asc";
        extents[0] = {0, 0};
        extents[1] = {1, count};
        zones[1].zonenwert = 1;
        ctx.geometry.cellsize = 100.0f;
        ctx.geometry.nodata = -9999.0f;
        ctx.gridinfo = table;
        ctx.zone_code_index = code_index;
        ctx.zone_table = zones;
        ctx.row_extents = extents;
        ctx.number_of_zones = 1;
        ctx.largest_zone_code = 1;
        ctx.geometry.ncols = count;
        ctx.geometry.nrows = 1;
    }
    ~WideModel() override {
        // Empties both entries first, so that the table is deleted without pointers to the two
        // matrices, which are then freed here exactly once.
        table[1] = table[2] = gridinfo_entry{};
        DeleteGridTable(table);
        FreeMatrix(zones_grid, 1, 1, 1, count_);
        FreeMatrix(codes_grid, 1, 1, 1, count_);
    }

    gridinfo_entry* table = nullptr;
    float** zones_grid = nullptr;
    float** codes_grid = nullptr;
    // Sized for the largest application code, 1, and leads from that code to record 1.
    int code_index[2] = {0, 1};
    zone_record zones[2];
    row_extent extents[2];
    model_context ctx;

private:
    // Kept because the matrices must be freed with the same bounds they were allocated with.
    int count_;
};

TEST(SubbasinLimits, ModelRefusesOverEightThousandSubbasinsAndOverSixteenThousandCodes) {
    struct Case {
        int count;
        const char* message;
    };
    // 8001 codes pass the ranking and fail the subbasin limit, while 16001 already fail the
    // ranking. Both end in status 4, so only the message tells them apart.
    const Case cases[] = {
        {8001, "too much subbasins (8001) in unsatzon_model (max. 8000). Ende!\n"},
        {16001, "too much zones in wide.asc, (max. 16000!)\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the log of one from reaching the other.
        fqtest::ScratchDir dir;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        dir.Write("run.$$$", fqtest::soil_section_text{}.Text());
        WideModel m(c.count);
        m.ctx.control_file_path = (dir / "run.$$$").string();
        std::ostringstream os;
        int status = -1;
        unsatzonmodellklasse soil(status, os, nullptr, 100, "unsatzon_model", m.ctx, nullptr);
        // These checks do not end the test on failure, so the release and the return to the old
        // working directory below still happen.
        EXPECT_EQ(status, 4) << c.count;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        // Only the ranking limit is also written to the log, there in German.
        if (c.count > fq::kMaxRankedCodes) {
            EXPECT_EQ(dir.Read("modell.log"), m.ctx.control_file_path +
                                                  ": unsatzon_model: Zu viele Zonen in wide.asc, es duerfen maximal "
                                                  "16000 sein!\n");
        }
        soil.Release();
        std::filesystem::current_path(before);
    }
}

}  // namespace
