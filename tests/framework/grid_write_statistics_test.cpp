/*
 * Writes the same generated grid with one thread and with four, then compares the file bytes and
 * the weighted sums handed to the statistics callback. A plain serial loop over the same formulas
 * gives an independent reference for the sums. A separate test covers merging sums to which
 * nothing was added.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "framework/grid_file_io.h"
#include "support/run_program.h"

namespace {

// A grid large enough for several threads, with rows outside the extents,
// values at and below the threshold and weights.
struct written {
    fq::weighted_sums sums;
    std::string bytes;
};

// Sets the OpenMP thread count for the process and leaves it changed, so the caller has to restore
// it.
written WriteWithThreads(int threads) {
    constexpr int nrows = 300, ncols = 200;
    const float nodata = -9999.0f;
    std::vector<std::vector<float>> values(nrows + 1, std::vector<float>(ncols + 1)), weights = values;
    std::vector<float*> rows(nrows + 1), weight_rows(nrows + 1);
    std::vector<row_extent> extents(nrows + 1);
    for (int r = 1; r <= nrows; ++r) {
        // Every 50th row is empty, with first column 201 and last column 0. The others start at
        // column 1 to 7 and end at 196 to 200: row 8 runs from 2 to 197.
        extents[r] = r % 50 == 0 ? row_extent{ncols + 1, 0} : row_extent{1 + r % 7, ncols - r % 5};
        for (int c = 1; c <= ncols; ++c) {
            values[r][c] = (r * c) % 97 == 0 ? nodata : 1e4f + 0.37f * static_cast<float>((r * 31 + c * 17) % 1000);
            weights[r][c] = 0.5f + 0.01f * static_cast<float>(c % 13);
        }
        rows[r] = values[r].data();
        weight_rows[r] = weights[r].data();
    }
    fq::grid_geometry g;
    g.nrows = nrows;
    g.ncols = ncols;
    g.cellsize = 25.0f;
    g.nodata = nodata;
    const fq::grid_domain domain{nrows, ncols, extents.data(), nullptr, nodata};
    written w;
    fqtest::ScratchDir dir;
    omp_set_num_threads(threads);
    // The callback keeps the sums for exact comparison and fills the six statistics with fixed
    // numbers.
    const auto status = fq::WriteGridFile((dir / "g.bin").string(), g, domain, rows.data(), weight_rows.data(),
                                          [&](const fq::weighted_sums& s, float stats[6]) {
                                              w.sums = s;
                                              for (int i = 0; i < 6; ++i) stats[i] = static_cast<float>(i);
                                          });
    EXPECT_EQ(status, fq::grid_write_status::ok);
    w.bytes = dir.Read("g.bin");
    return w;
}

// Rows summed in parallel give the same file and sums on any number of
// threads, and the cell-by-cell sums to rounding.
TEST(GridWriteStatistics, DoNotDependOnTheThreadCount) {
    const int team = omp_get_max_threads();
    // Floating-point addition depends on its order, so exact equality requires partial sums to be
    // combined in an order that does not vary with the team.
    const written one = WriteWithThreads(1), four = WriteWithThreads(4);
    omp_set_num_threads(team);
    EXPECT_EQ(one.bytes, four.bytes);
    const fq::weighted_sums& a = one.sums;
    const fq::weighted_sums& b = four.sums;
    EXPECT_EQ(a.weight_sum, b.weight_sum);
    EXPECT_EQ(a.sum, b.sum);
    EXPECT_EQ(a.sum_sq, b.sum_sq);
    EXPECT_EQ(a.minimum, b.minimum);
    EXPECT_EQ(a.maximum, b.maximum);
    // The cells, one by one, in long double.
    long double ws = 0, s = 0, sq = 0;
    double lo = 1e30, hi = -1e30;
    for (int r = 1; r <= 300; ++r) {
        // The skips and column limits repeat those of WriteWithThreads and must be changed
        // together with them.
        if (r % 50 == 0) continue;
        for (int c = 1 + r % 7; c <= 200 - r % 5; ++c) {
            if ((r * c) % 97 == 0) continue;
            // Computed in float like the stored cell and only then widened, so minimum and maximum
            // can be compared exactly.
            const double v = 1e4f + 0.37f * static_cast<float>((r * 31 + c * 17) % 1000);
            const double w = 0.5f + 0.01f * static_cast<float>(c % 13);
            ws += w;
            s += v * w;
            sq += w * v * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // The tolerance is relative, as these sums are large and the reference is added in another
    // order and precision.
    EXPECT_NEAR(a.weight_sum, static_cast<double>(ws), 1e-12 * static_cast<double>(ws));
    EXPECT_NEAR(a.sum, static_cast<double>(s), 1e-12 * static_cast<double>(s));
    EXPECT_NEAR(a.sum_sq, static_cast<double>(sq), 1e-12 * static_cast<double>(sq));
    EXPECT_EQ(a.minimum, lo);
    EXPECT_EQ(a.maximum, hi);
}

TEST(GridWriteStatistics, MergingEmptySumsChangesNothing) {
    // An empty operand must not bring in its starting minimum or maximum. With -3 as the only
    // value, a maximum that began at 0 would show up as 0.
    fq::weighted_sums a, empty;
    a.Merge(empty);
    EXPECT_FALSE(a.started);
    fq::weighted_sums b;
    b.Add(-3.0, 2.0);
    a.Merge(b);
    a.Merge(empty);
    EXPECT_TRUE(a.started);
    EXPECT_EQ(a.minimum, -3.0);
    EXPECT_EQ(a.maximum, -3.0);
    EXPECT_EQ(a.sum, -6.0);
    // The weight multiplies the square and is not squared itself: 2 * 9 = 18.
    EXPECT_EQ(a.sum_sq, 18.0);
    EXPECT_EQ(a.weight_sum, 2.0);
}

}  // namespace
