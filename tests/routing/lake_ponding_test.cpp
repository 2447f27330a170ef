/*
 * Checks the conversion between the water ponded on a lake's cells and the single volume and
 * concentration of the lake. The cells are collected first, their heights give the volume table,
 * and that table turns a volume back into ponding depths. The grids in the fixture are reached
 * through pointers in g, so a test changes a grid value and the next call sees it.
 */
#include "routing/lake_ponding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/thrown_code.h"

namespace {

// A 1-based grid of rows x cols.
struct small_grid {
    std::vector<float> values;
    std::vector<float*> rows;
    // The extra row and column make indices 1 to nrows and 1 to ncols valid. The row pointers
    // refer to this object's own values, so a copy would still point into the original.
    small_grid(int nrows, int ncols, float v) : values(static_cast<std::size_t>((nrows + 1) * (ncols + 1)), v) {
        for (int r = 0; r <= nrows; ++r) rows.push_back(values.data() + r * (ncols + 1));
    }
    float** get() { return rows.data(); }
};

// A one-layer stack per cell.
struct small_stack {
    std::vector<float> values;
    std::vector<float*> cells;
    std::vector<float**> rows;
    // Each cell owns a single float, so 0 is the only valid layer index in get()[r][c][layer].
    small_stack(int nrows, int ncols) : values(static_cast<std::size_t>((nrows + 1) * (ncols + 1)), 0.0f) {
        for (int i = 0; i < (nrows + 1) * (ncols + 1); ++i) cells.push_back(values.data() + i);
        for (int r = 0; r <= nrows; ++r) rows.push_back(cells.data() + r * (ncols + 1));
    }
    float*** get() { return rows.data(); }
};

// Row 1 of a 2 x 4 grid is lake 5: DEM 100, 100, 101, 102 with a common
// top of 103 m; row 2 is land of the same subbasin (code 1, index 1).
struct lake_fixture : ::testing::Test {
    small_grid codes{2, 4, -9999}, maxpond{2, 4, 0}, pond{2, 4, 0}, subbasins{2, 4, 1}, dem{2, 4, 110};
    small_stack tracer{2, 4};
    int code_index[3] = {0, 1, 2};
    fq::lake_grids g;
    std::ostringstream os;

    void SetUp() override {
        const float dems[4] = {100, 100, 101, 102};
        for (int c = 1; c <= 4; ++c) {
            codes.get()[1][c] = 5;
            dem.get()[1][c] = dems[c - 1];
            // Storage is in mm and heights are in m: a DEM of 101 m gets 2000 mm, which brings it
            // to the common top of 103 m.
            maxpond.get()[1][c] = (103 - dems[c - 1]) * 1000;
        }
        g.lake_codes = codes.get();
        g.max_ponding = maxpond.get();
        g.ponding = pond.get();
        g.subbasins = subbasins.get();
        g.dem = dem.get();
        // Slot 0 stands for the water and has no stack; slot 1 is the tracer, matching content[1]
        // in the tests.
        g.tracers = {nullptr, tracer.get()};
        g.domain = {2, 4, nullptr, nullptr, -9999};
        g.nodata = -9999;
        g.zone_code_index = code_index;
        g.largest_code = 2;
    }
    // Gives the code thrown while the cells are collected, or 0 if nothing is thrown, so accepted
    // and rejected grids are checked alike.
    int Code(int tg_index) {
        return fqtest::ThrownCode([&] { fq::CollectLakeCells(g, 5, tg_index, 1, os); }).value_or(0);
    }
};

TEST_F(lake_fixture, CellsBoxAndSetUpErrors) {
    const fq::lake_cells lake = fq::CollectLakeCells(g, 5, 1, 1, os);
    EXPECT_EQ(lake.cells.size(), 4u);
    EXPECT_EQ(lake.first_row, 1);
    EXPECT_EQ(lake.last_row, 1);
    EXPECT_EQ(lake.first_col, 1);
    EXPECT_EQ(lake.last_col, 4);
    const fq::lake_volume_table t = fq::BuildLakeVolumeTable(fq::LakeCellHeights(g, lake), 100.0);
    // At 101.5 m the cells hold 1.5, 1.5, 0.5 and 0 m over 100 m2 each: 150 + 150 + 50 = 350 m3.
    EXPECT_NEAR(fq::VolumeFromLevel(t, 101.5), 350.0, 1e-6);

    maxpond.get()[1][3] += 5;  // 5 mm off the common top passes
    EXPECT_EQ(Code(1), 0);
    // The changes add up: the cell is now 25 mm off the common top, which is why 25 is taken away
    // again before the next check.
    maxpond.get()[1][3] += 20;
    EXPECT_EQ(Code(1), 213);
    EXPECT_NE(os.str().find("All Cells for a lake must have the same Altitude value for DEM + MAXPOND"),
              std::string::npos);
    maxpond.get()[1][3] -= 25;
    subbasins.get()[1][4] = 2;
    EXPECT_EQ(Code(1), 224);
    EXPECT_NE(os.str().find(" Lake 5 must be located completely within subbasin 1."), std::string::npos);
    // Undone so that the next error can only come from the missing lake code.
    subbasins.get()[1][4] = 1;
    for (int c = 1; c <= 4; ++c) codes.get()[1][c] = 6;
    EXPECT_EQ(Code(1), 35);
    EXPECT_NE(os.str().find("\"lake_codes\""), std::string::npos);
}

TEST_F(lake_fixture, PondToLakeToPondKeepsWaterAndConcentrations) {
    const fq::lake_cells lake = fq::CollectLakeCells(g, 5, 1, 1, os);
    const fq::lake_volume_table t = fq::BuildLakeVolumeTable(fq::LakeCellHeights(g, lake), 100.0);
    // Added to the DEM, the three wet depths all give a level of 101.5 m. Only because the ponds
    // already lie at one level can spreading the volume back reproduce them.
    const float ponds[4] = {1500, 1500, 500, 0};
    const float conc[4] = {2, 2, 5, 9};  // the dry cell's storage counts for nothing
    for (int c = 1; c <= 4; ++c) {
        pond.get()[1][c] = ponds[c - 1];
        tracer.get()[1][c][0] = conc[c - 1];
    }
    std::vector<double> content(2);
    EXPECT_NEAR(fq::LakeContentFromPonding(g, lake, 100.0, content), 350.0, 1e-9);
    EXPECT_NEAR(content[1], (2 * 150 + 2 * 150 + 5 * 50) / 350.0, 1e-12);
    EXPECT_EQ(fq::WetLakeCells(g, lake), 3);

    fq::SetPondingFromLake(g, lake, t, content[0], content);
    for (int c = 1; c <= 4; ++c) EXPECT_NEAR(pond.get()[1][c], ponds[c - 1], 0.01) << c;
    // A wet cell gets the mixed concentration of the lake, 850 / 350 = 2.43, in place of its own
    // 2; the dry cell loses its 9 and is set to 0.
    EXPECT_FLOAT_EQ(tracer.get()[1][1][0], static_cast<float>(content[1]));
    EXPECT_EQ(tracer.get()[1][4][0], 0.0f);
    // Summing the spread water again shows that the round trip loses neither water nor tracer,
    // within single precision.
    std::vector<double> again(2);
    EXPECT_NEAR(fq::LakeContentFromPonding(g, lake, 100.0, again), 350.0, 1e-3);
    EXPECT_NEAR(again[1], content[1], 1e-6);

    std::vector<double> start(2);
    fq::LakeVolumeFromPonding(g, lake, t, start);
    EXPECT_NEAR(start[0], 350.0, 1e-3);
    EXPECT_NEAR(start[1], content[1], 1e-6);
}

TEST_F(lake_fixture, LakeWithoutWetCellsStartsEmpty) {
    const fq::lake_cells lake = fq::CollectLakeCells(g, 5, 1, 1, os);
    const fq::lake_volume_table t = fq::BuildLakeVolumeTable(fq::LakeCellHeights(g, lake), 100.0);
    tracer.get()[1][1][0] = 4;
    // Filled with 7 so that the zeros expected below must have been written by the call. The
    // concentration of 4 on a dry cell must not get into the lake either.
    std::vector<double> content{7, 7};
    fq::LakeVolumeFromPonding(g, lake, t, content);
    EXPECT_EQ(content, (std::vector<double>{0, 0}));
    // A level at or below every DEM leaves all cells dry.
    fq::SetPondingFromLake(g, lake, t, 0.0, {0, 3});
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(pond.get()[1][c], 0.0f);
}

}  // namespace
