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

}  // namespace
