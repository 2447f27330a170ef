/*
 * Checks the daily phenology code, from its small unit functions to whole days applied to one cell
 * and the check of the landuse table. The DP4 tests parse a landuse class from a text block and
 * hand ApplyPhenologyDay a state whose pointers lead into a Cell. What a day changes is therefore
 * read back from the Cell, and it carries over from one simulated day to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "control/dynamic_phenology.h"
#include "control/landuse_class.h"
#include "support/thrown_code.h"

namespace {

constexpr float kNo = -9999.0f;

TEST(PhenologyUnits, ForcingAndChilling) {
    EXPECT_FLOAT_EQ(fq::ForcingUnit(5.0 + 18.4, 5.0), 14.2f);
    EXPECT_EQ(fq::ForcingUnit(5.0, 5.0), 0.0f);
    EXPECT_FLOAT_EQ(fq::WeightedForcing(2.0f, 0.5f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(fq::WeightedForcing(2.0f, 0.5f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(fq::ChillingUnit(5.0f, -3.4f, 5.0f, 12.0f), 1.0f);
    EXPECT_EQ(fq::ChillingUnit(-3.4f, -3.4f, 5.0f, 12.0f), 0.0f);
    EXPECT_EQ(fq::ChillingUnit(12.0f, -3.4f, 5.0f, 12.0f), 0.0f);
}

TEST(PhenologyUnits, CurrentFixPointStopsAtTheVectorEnd) {
    const float h[] = {0, 10, 20, 30, 40};  // no nodata marker after the last
    // Expected is the index of the first fix point not before the day: day 25 lies past 20 and
    // gives 3, the place of 30. Day 99 lies past them all and gives the last index, 4.
    EXPECT_EQ(fq::CurrentFixPoint(5, h, 4, kNo), 1);
    EXPECT_EQ(fq::CurrentFixPoint(25, h, 4, kNo), 3);
    EXPECT_EQ(fq::CurrentFixPoint(99, h, 4, kNo), 4);
}

landuse_class DP4(int spslf) {
    std::ostringstream log;
    landuse_class L;
    L.ParseBlock(log,
                 "7 larch { JulDays = 1 -1 30 366; F* = 1; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 330;"
                 " maxStartJDforDP1 = 150; DP4_t0_dorm = 280; DP4_t1_dorm = 60; DP4_T0 = 5; DP4_T1 = 5;"
                 " DP4_Par_a = 100; DP4_Par_b = -10; DP4_T_xylstop = 8; DP4_t_xs1 = 200; DP4_SPSLF = " +
                     std::to_string(spslf) +
                     "; Albedo = 1 1 1 1; rsc = 1 1 1 1; LAI = 1 1 1 1; Z0 = 1 1 1 1; VCF = 1 1 1 1;"
                     " RootDepth = 1 1 1 1; AltDep = 0 0 0 0; RootDist = 1; TReduWet = 0.9; HReduDry = 40; }",
                 "DynamicPhenology_4");
    return L;
}

struct Cell {
    float forcing = 0, start = -1, chilling = 0, threshold = 0, leaf = 0, cold = 0;
    float h[6] = {0, 1, 100, 200, 366, kNo};
    // The state points into this Cell, so the Cell must outlive it and must not be copied in
    // between.
    fq::phenology_cell c() {
        fq::phenology_cell s;
        s.forcing_sum = &forcing;
        s.pheno_start = &start;
        s.chilling_sum = &chilling;
        s.forcing_threshold = &threshold;
        s.fix_points = h;
        s.last = 4;
        s.leaf_fall = &leaf;
        s.cold_days = &cold;
        return s;
    }
};

TEST(PhenologyRules, DP4ThresholdFromChilling) {
    const landuse_class L = DP4(2);  // first-season flag clear: the DP4 rule
    // With DP4_Par_a = 100 and DP4_Par_b = -10, a sum of e gives 100 - 10 * ln(e) = 90. A sum of
    // 0, which has no logarithm, gives 100.
    for (const auto& [sum, expected] : {std::pair{0.0f, 100.0f}, std::pair{std::exp(1.0f), 90.0f}}) {
        Cell x;
        x.chilling = sum;
        auto s = x.c();
        s.T = 20.0f;  // no chilling added
        fq::ApplyPhenologyDay(L, 59, s, kNo);
        EXPECT_NEAR(x.threshold, expected, 1e-4f) << sum;
    }
}

TEST(PhenologyRules, DP4LeafFallOnTheLastFixPointWritesNothingBeyond) {
    const landuse_class L = DP4(4);  // leaf fall moves the last fix point
    Cell x;
    x.start = 90;
    x.threshold = 1e9f;
    auto s = x.c();
    s.T = 20.0f;
    s.moving_average = 2.0f;  // cold
    // Days 200 to 204 are the five cold days; day 205 shows that a date once set stays.
    for (int d = 200; d <= 205; ++d) fq::ApplyPhenologyDay(L, d, s, kNo);
    EXPECT_EQ(x.leaf, 204.0f);  // the fifth cold day
    EXPECT_EQ(x.h[4], 204.0f);
    EXPECT_EQ(x.h[5], kNo);
    EXPECT_EQ(x.h[3], 200.0f);
}

TEST(PhenologyRules, NegativeLeafFallFixPointIsRejected) {
    landuse_class table[2];
    table[0].SetCode(1);
    table[1] = DP4(-1);
    std::ostringstream log;
    ASSERT_THROWS_CODE(fq::CheckPhenologyParameters(log, table), 29);
    EXPECT_EQ(log.str(), "landuse table code 7: DP4_SPSLF must not be negative (it is -1)\n");
}

}  // namespace
