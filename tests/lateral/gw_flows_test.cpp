// Leakage between two aquifer layers of one row.
#include "lateral/gw_flows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 1 x n grid, 1-based, at value v.
struct row_grid {
    std::vector<float> cells;
    std::vector<float*> rows;
    row_grid(int n, float v) : cells(static_cast<std::size_t>(n) + 1, v), rows{nullptr, cells.data()} {}
    float** Grid() { return rows.data(); }
};

// The head difference drives the leakage only up to 1 m either way: with
// c = 2e-6 1/s a 0.4 m rise of the layer below gives 0.8e-6 m/s, 2.5 m
// no more than 1 m does, and so on; the cell outside the domain has none.
TEST(GroundwaterLeakage, TheHeadDifferenceCountsUpToOneMetreEitherWay) {
    const std::vector<float> below = {0.0f, 10.4f, 12.5f, 7.0f, 9.3f, 15.0f};  // upper heads all 10 m
    const std::vector<double> expected = {0.0, 0.8e-6, 2e-6, -2e-6, -1.4e-6, 0.0};
    const int n = 5;
    row_grid reference(n, 1.0f), head(n, 10.0f), head_below(n, 0.0f), kolmation(n, 2e-6f), leakage(n, -9.0f);
    reference.cells[5] = -9999.0f;
    for (int c = 1; c <= n; ++c) head_below.cells[static_cast<std::size_t>(c)] = below[static_cast<std::size_t>(c)];
    fq::gw_geometry g;
    g.nrows = 1;
    g.ncols = n;
    g.nodata = -9999.0f;
    g.reference = reference.Grid();
    g.cellsize = 100.0;
    fq::gw_layer upper, lower;
    upper.head = head.Grid();
    upper.kolmation = kolmation.Grid();
    upper.leakage = leakage.Grid();
    lower.head = head_below.Grid();
    fq::LeakageRow(g, upper, lower, 1);
    for (int c = 1; c <= n; ++c)
        EXPECT_NEAR(leakage.cells[static_cast<std::size_t>(c)], expected[static_cast<std::size_t>(c)], 1e-11) << c;
}

}  // namespace
