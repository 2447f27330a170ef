#include <gtest/gtest.h>

#include <vector>

#include "control/slope_aspect.h"

namespace {

constexpr float kNo = -9999.0f;

// A 1-based grid of rows x cols cells, all set to v.
struct Grid {
    std::vector<std::vector<float>> cells;
    std::vector<float*> rows;
    Grid(int nrows, int ncols, float v) : cells(nrows + 1, std::vector<float>(ncols + 1, v)) {
        for (auto& r : cells) rows.push_back(r.data());
    }
    float** get() { return rows.data(); }
};

// The slope and aspect are known only in the last row, as at a basin edge
// where every inner row lies next to a nodata elevation: one pass in row
// order fills only the row above it.
TEST(SlopeAspectGaps, HolesWhoseValidNeighboursLieInLaterRowsAreFilled) {
    const int nr = 4, nc = 3;
    Grid z(nr, nc, 500.0f), slope(nr, nc, kNo), aspect(nr, nc, kNo);
    z.get()[1][3] = kNo;  // outside: stays nodata
    for (int c = 1; c <= nc; ++c) {
        slope.get()[nr][c] = 10.0f * c;
        aspect.get()[nr][c] = 90.0f;
    }
    fq::FillSlopeAspectGaps(z.get(), nr, nc, kNo, slope.get(), aspect.get());
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            if (r == 1 && c == 3) {
                EXPECT_EQ(slope.get()[r][c], kNo);
                EXPECT_EQ(aspect.get()[r][c], kNo);
                continue;
            }
            EXPECT_NE(slope.get()[r][c], kNo);
            EXPECT_NEAR(aspect.get()[r][c], 90.0f, 1e-3);
        }
    // The first pass fills row 3 as a single pass would: from row 4 and the
    // cells of row 3 filled before.
    EXPECT_FLOAT_EQ(slope.get()[3][1], 15.0f);
    EXPECT_FLOAT_EQ(slope.get()[3][2], (15.0f + 10.0f + 20.0f + 30.0f) / 4.0f);
    // Later passes see the filled rows.
    EXPECT_FLOAT_EQ(slope.get()[2][1], (slope.get()[3][1] + slope.get()[3][2]) / 2.0f);
}

TEST(SlopeAspectGaps, CellsWithoutAnyValidValueStayNodata) {
    Grid z(3, 3, 500.0f), slope(3, 3, kNo), aspect(3, 3, kNo);
    fq::FillSlopeAspectGaps(z.get(), 3, 3, kNo, slope.get(), aspect.get());  // ends although nothing fills
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(slope.get()[r][c], kNo);
}

}  // namespace
