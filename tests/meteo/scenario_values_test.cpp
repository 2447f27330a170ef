#include "meteo/scenario_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

TEST(ScenarioDayValue, LinearBetweenTheMiddlesOfTheMonths) {
    float monthly[13] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    struct Case {
        int day, month;
        float expected;
    };
    // January's first half reaches back into December's 31 days.
    const Case cases[] = {{1, 1, 63.225806f}, {15, 1, 13.548387f}, {16, 1, 10.322581f},
                          {16, 12, 116.451613f}, {1, 3, 24.642857f}};
    for (const Case& c : cases)
        EXPECT_NEAR(fq::ScenarioDayValue(monthly, c.day, c.month, kDays), c.expected, 1e-4f)
            << c.day << "." << c.month;
}

TEST(NearestScenarioPoint, NearestLaterPointOrTheNeutralValue) {
    std::vector<float> r1(16), r2(16);
    float* rows[3] = {nullptr, r1.data(), r2.data()};
    float** p = rows;
    p[1][1] = 0;
    p[1][2] = 0;
    p[1][15] = 3;
    p[2][1] = 2;
    p[2][2] = 0;
    p[2][15] = 4;
    EXPECT_EQ(fq::NearestScenarioPointValue(p, 2, 0.5, 0, 1), 3.0f);
    EXPECT_EQ(fq::NearestScenarioPointValue(p, 2, 1, 0, 1), 4.0f);  // equal distance: the later point
    // Without points a multiplying scenario keeps the value and an adding one adds nothing.
    EXPECT_EQ(fq::NearestScenarioPointValue(p, 0, 1, 0, 3), 1.0f);
    EXPECT_EQ(fq::NearestScenarioPointValue(p, 0, 1, 0, 1), 0.0f);
}

// A domain shaped like an L in a 5 x 5 grid (X domain, . outside):
//   . . . . .
//   . . . . .
//   X . . . .
//   X . . . .
//   X X X X X
TEST(NearestDomainCell, TheClosestCellOfTheFirstRingThatHoldsAny) {
    const float nd = -9999.0f;
    std::vector<std::vector<float>> g(6, std::vector<float>(6, nd));
    for (int r = 3; r <= 5; ++r) g[r][1] = 1.0f;
    for (int c = 1; c <= 5; ++c) g[5][c] = 1.0f;
    std::vector<float*> rows;
    for (auto& row : g) rows.push_back(row.data());
    struct Case {
        int row, col, want_row, want_col;
    };
    const Case cases[] = {
        {4, 1, 4, 1},  // a domain cell is its own
        {4, 3, 5, 3},  // straight down, not the diagonal
        {1, 1, 3, 1},  // two rings out
        {3, 3, 3, 1},  // left and down at the same distance: the first in row order
        {1, 5, 5, 5},  // four rings out, only the corner below
    };
    for (const Case& c : cases) {
        int r = c.row, col = c.col;
        ASSERT_TRUE(fq::NearestDomainCell(rows.data(), 5, 5, nd, r, col)) << c.row << "," << c.col;
        EXPECT_EQ(r, c.want_row) << c.row << "," << c.col;
        EXPECT_EQ(col, c.want_col) << c.row << "," << c.col;
    }
    for (int c = 1; c <= 5; ++c) g[5][c] = nd;
    for (int r = 3; r <= 5; ++r) g[r][1] = nd;
    int r = 2, col = 2;
    EXPECT_FALSE(fq::NearestDomainCell(rows.data(), 5, 5, nd, r, col));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(col, 2);
}

}  // namespace
