/*
 * Checks how region codes on a grid are ranked and how the weights of neighbouring regions are
 * blended near their borders. RankRegionCells looks at the cells inside the domain, rejects bad
 * codes and builds an index and a table of mean positions. For the weights, Fill clears the cells
 * outside the domain and then computes the weight grids row by row, which the tests compare with
 * worked values.
 */
#include "control/regression_regions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/memory_handling.h"
#include "standard_grids_fixture.h"

namespace {

using fqtest::kNo;

// Owns the matrices of a test. The destructor frees each one with the bounds it was allocated
// with, so nrows and ncols must not change in between.
struct Grids : memory_handling {
    std::vector<float**> made;
    int nrows, ncols;
    std::vector<row_extent> extents;
    // One extent more than there are rows, because rows are indexed from 1. Each row spans all
    // columns until a test narrows it.
    Grids(int r, int c) : nrows(r), ncols(c), extents(static_cast<std::size_t>(r) + 1, row_extent{1, c}) {}
    ~Grids() override {
        for (float** m : made) FreeMatrix(m, 1, nrows, 1, ncols);
    }
    float** Make(const std::function<float(int, int)>& f) {
        float** m = matrix<float>(1, nrows, 1, ncols);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) m[r][c] = f(r, c);
        made.push_back(m);
        return m;
    }
    // Makes just the grids that the number of regions calls for: one region needs a single weight
    // grid, two add a code grid and a weight grid, and three or more use all five, so 4 gives the
    // same set as 3.
    fq::region_weight_grids Blending(int regions) {
        auto zero = [](int, int) { return 0.0f; };
        fq::region_weight_grids g;
        g.weights1 = Make(zero);
        if (regions >= 2) {
            g.regions2 = Make(zero);
            g.weights2 = Make(zero);
        }
        if (regions >= 3) {
            g.regions3 = Make(zero);
            g.weights3 = Make(zero);
        }
        return g;
    }
    void Fill(float** regions, float** zones, int n, double r, const fq::region_weight_grids& g) {
        // The whole grid is cleared before the first row is weighted, so no row can meet a code
        // outside the domain in a row below it.
        fq::ClearRegionsOutsideDomain(regions, zones, nrows, ncols, kNo, g);
        for (int i = 1; i <= nrows; ++i)
            fq::FillRegionWeightRow(i, regions, zones, extents.data(), nrows, ncols, kNo, n, r, g);
    }
};

TEST(RegionRanking, CodesAscendWithTheirMeanCells) {
    Grids m(2, 3);
    // Code 7 in column 1 and at (2,2); code 3 elsewhere; 3.6 is code 3.
    float** regions = m.Make([](int r, int c) { return c == 1 || (r == 2 && c == 2) ? 7.0f : 3.6f; });
    float** zones = m.Make([](int, int) { return 1.0f; });
    fq::region_ranking k;
    int row = 0, col = 0;
    ASSERT_EQ(fq::RankRegionCells(regions, zones, 2, 3, kNo, k, row, col), fq::region_ranking_status::ok);
    EXPECT_EQ(k.number_of_regions, 2);
    EXPECT_EQ(k.largest_code, 7);
    // Indexed by the code itself, up to the largest one: code 3 has rank 1, code 7 rank 2, and 0
    // marks codes that do not occur.
    EXPECT_EQ(k.code_index, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 2}));
    ASSERT_EQ(k.table.size(), 3u);
    EXPECT_EQ(k.table[0].cells, 0.0);
    // Code 3: (1,2) (1,3) (2,3); code 7: (1,1) (2,1) (2,2).
    EXPECT_EQ(k.table[1].cells, 3.0);
    EXPECT_DOUBLE_EQ(k.table[1].mean_row, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(k.table[1].mean_col, 8.0 / 3.0);
    // The whole-number cell equals the mean with its fraction dropped, not rounded: column 8/3 =
    // 2.67 gives 2.
    EXPECT_EQ(k.table[1].row, 1);
    EXPECT_EQ(k.table[1].col, 2);
    EXPECT_DOUBLE_EQ(k.table[2].mean_row, 5.0 / 3.0);
    EXPECT_DOUBLE_EQ(k.table[2].mean_col, 4.0 / 3.0);
    EXPECT_EQ(k.table[2].row, 1);
    EXPECT_EQ(k.table[2].col, 1);
}

TEST(RegionRanking, InvalidCodesAndTooManyRegionsInTheDomain) {
    // Codes are cut to whole numbers, so 0.4 counts as 0 and is refused. The formula (r - 1) * 11
    // + c numbers the cells row by row; the 31st code, one above the limit, turns up at 2 * 11 +
    // 9, which is row 3, column 9.
    struct Case {
        const char* name;
        std::function<float(int, int)> value;
        fq::region_ranking_status status;
        int row, col;
    } cases[] = {
        {"nodata inside the domain", [](int r, int c) { return r == 2 && c == 3 ? kNo : 1.0f; },
         fq::region_ranking_status::invalid_code, 2, 3},
        {"code 0", [](int r, int c) { return r == 3 && c == 1 ? 0.4f : 1.0f; },
         fq::region_ranking_status::invalid_code, 3, 1},
        {"above 32767", [](int, int c) { return c == 2 ? 32768.0f : 1.0f; }, fq::region_ranking_status::invalid_code,
         1, 2},
        {"huge", [](int, int) { return 1e30f; }, fq::region_ranking_status::invalid_code, 1, 1},
        {"31 codes", [](int r, int c) { return static_cast<float>((r - 1) * 11 + c); },
         fq::region_ranking_status::too_many_regions, 3, 9},
        {"30 codes", [](int r, int c) { return static_cast<float>(std::min((r - 1) * 11 + c, 30)); },
         fq::region_ranking_status::ok, 0, 0},
    };
    for (const Case& c : cases) {
        Grids m(3, 11);
        float** regions = m.Make(c.value);
        float** zones = m.Make([](int, int) { return 1.0f; });
        fq::region_ranking k;
        int row = 0, col = 0;
        EXPECT_EQ(fq::RankRegionCells(regions, zones, 3, 11, kNo, k, row, col), c.status) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(col, c.col) << c.name;
    }
    // Outside the domain any value is ignored.
    Grids m(1, 2);
    float** regions = m.Make([](int, int c) { return c == 1 ? kNo : 5.0f; });
    float** zones = m.Make([](int, int c) { return c == 1 ? kNo : 1.0f; });
    fq::region_ranking k;
    int row = 0, col = 0;
    ASSERT_EQ(fq::RankRegionCells(regions, zones, 1, 2, kNo, k, row, col), fq::region_ranking_status::ok);
    EXPECT_EQ(k.number_of_regions, 1);
    EXPECT_EQ(k.table[1].cells, 1.0);
}

// One row: code 3 in columns 1..6, code 7 in 7..12; r = 4 cells.
TEST(RegionWeights, TwoRegionsBlendLinearlyAcrossTheBorder) {
    Grids m(1, 12);
    float** regions = m.Make([](int, int c) { return c <= 6 ? 3.0f : 7.0f; });
    float** zones = m.Make([](int, int) { return 1.0f; });
    const fq::region_weight_grids g = m.Blending(2);
    m.Fill(regions, zones, 2, 4.0, g);
    // The own weight grows from one half at the border to 1 at distance r: w1 = 0.5 + 0.5 * d / r.
    // Column 6 is 1 cell from code 7, so 0.5 + 0.5 * 1 / 4 = 0.625. Column 3 is exactly 4 cells
    // away and still records the neighbour, with weight 0; column 2 is beyond the radius and
    // records code 0.
    struct Expect {
        int col;
        float w1, code2;
    } expect[] = {
        {6, 0.625f, 7}, {5, 0.75f, 7}, {4, 0.875f, 7}, {3, 1.0f, 7}, {2, 1.0f, 0}, {1, 1.0f, 0},
        {7, 0.625f, 3}, {8, 0.75f, 3}, {10, 1.0f, 3}, {11, 1.0f, 0},
    };
    for (const Expect& e : expect) {
        EXPECT_FLOAT_EQ(g.weights1[1][e.col], e.w1) << e.col;
        EXPECT_FLOAT_EQ(g.weights2[1][e.col], 1.0f - e.w1) << e.col;
        EXPECT_EQ(g.regions2[1][e.col], e.code2) << e.col;
    }
}

TEST(RegionWeights, OneRegionWeighsOneAndCellsOutsideTheDomainAreNodata) {
    Grids m(3, 4);
    // Row 1 starts at column 2, so (1,1) lies outside its extent, while (2,3) is a nodata cell
    // within a full extent. Both must end as nodata.
    m.extents[1] = row_extent{2, 4};
    float** regions = m.Make([](int, int) { return 9.0f; });
    float** zones = m.Make([](int r, int c) { return r == 1 && c == 1 ? kNo : (r == 2 && c == 3 ? kNo : 1.0f); });
    const fq::region_weight_grids g = m.Blending(1);
    m.Fill(regions, zones, 1, 4.0, g);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            const bool outside = zones[r][c] == kNo;
            EXPECT_EQ(g.weights1[r][c], outside ? kNo : 1.0f) << r << "," << c;
            EXPECT_EQ(regions[r][c], outside ? kNo : 9.0f) << r << "," << c;
        }
}

TEST(RegionWeights, ATinyRadiusFindsNoOtherRegion) {
    Grids m(2, 2);
    // Codes 3 to 6, a different one in each cell. The nearest other region is 1 cell away, far
    // beyond the radius of 0.0001 cells.
    float** regions = m.Make([](int r, int c) { return static_cast<float>(r * 2 + c); });
    float** zones = m.Make([](int, int) { return 1.0f; });
    const fq::region_weight_grids g = m.Blending(4);
    m.Fill(regions, zones, 4, 0.01 / 100.0, g);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            EXPECT_EQ(g.weights1[r][c], 1.0f);
            EXPECT_EQ(g.regions2[r][c], 0.0f);
            EXPECT_EQ(g.weights2[r][c], 0.0f);
            EXPECT_EQ(g.regions3[r][c], 0.0f);
            EXPECT_EQ(g.weights3[r][c], 0.0f);
        }
}

TEST(RegionWeights, ThreeRegionsFromTheDistancesToTheirNearestCells) {
    // r = 4, second region 1 cell away, third 2 cells away: a = 3, b = 5,
    // c = 6, k = (0.9 - 0.5 cos(3/4 * pi/2)) / 8.
    double w1 = 0, w2 = 0, w3 = 0;
    fq::ThreeRegionWeights(4.0, 1.0, 2.0, w1, w2, w3);
    EXPECT_NEAR(w1, 0.5636138, 1e-6);
    EXPECT_NEAR(w2, 0.2565732, 1e-6);
    EXPECT_NEAR(w3, 0.1798130, 1e-6);

    // The same configuration on a grid: own region 1 at (1,1), region 2 at
    // (1,2), region 3 at (1,3); cell (1,1) sees both.
    Grids m(1, 3);
    float** regions = m.Make([](int, int c) { return static_cast<float>(c); });
    float** zones = m.Make([](int, int) { return 1.0f; });
    const fq::region_weight_grids g = m.Blending(3);
    m.Fill(regions, zones, 3, 4.0, g);
    EXPECT_EQ(g.regions2[1][1], 2.0f);
    EXPECT_EQ(g.regions3[1][1], 3.0f);
    EXPECT_FLOAT_EQ(g.weights1[1][1], 0.5636138f);
    EXPECT_FLOAT_EQ(g.weights2[1][1], 0.2565732f);
    EXPECT_FLOAT_EQ(g.weights3[1][1], 0.1798130f);
    // From column 2 both other regions are 1 cell away, so this also covers equal distances.
    for (int c = 1; c <= 3; ++c)
        EXPECT_NEAR(g.weights1[1][c] + g.weights2[1][c] + g.weights3[1][c], 1.0f, 1e-6f) << c;
}

}  // namespace
