// The soil model's step end to end on the 3 x 3 fixture: the cells' runoff
// through the travel-time zones into the runoff of every subbasin.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/landuse_class.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;

struct SoilRunoff : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    SoilRunoff() {
        model->ctx.landuse_table = landuse.data();
        soils[1].maxratio = 1000.0;
    }
    float** Of(const std::string& label) { return model->table[soil->FindGridIndex(label)].grid; }
    int SetUpTracers() {
        int status = -1;
        soil->SetupTracers(status, 0, nullptr, nullptr, 100);
        return status;
    }
    // All eight domain cells in subbasin 1.
    void OneSubbasin() {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (r + c > 2) subbasins[r][c] = 1.0f;
    }
};

TEST_F(SoilRunoff, WhatEntersTheZonesLeavesOrIsPendingFromTheFirstStep) {
    OneSubbasin();
    // Travel times of intervals 1, 2 and 3 at dt = 60 min.
    float** ft = Grid("flow_times", 90.0f);
    ft[2][1] = ft[2][2] = 3601.0f;
    ft[3][1] = ft[3][2] = ft[3][3] = 7300.0f;
    // A less permeable layer below the first lets interflow run off.
    for (int k = 2; k <= 4; ++k) soils[1].ksat[static_cast<std::size_t>(k)] = 1e-6;
    soil_section_text s;
    s.codes = "1";
    s.rows = {"1", "1", "0.5", "-1", "0", "0.1"};
    ASSERT_EQ(Build(s), 0) << os.str();
    ASSERT_EQ(SetUpTracers(), 0) << os.str();
    float** rain = Of("precipitation");
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) rain[r][c] = 20.0f;
    const double W = 8.0;
    double entered[2] = {0, 0}, left[2] = {0, 0};
    for (int step = 1; step <= 5; ++step) {
        soil->Step(step, 1, 1, 2000);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                if (r + c == 2) continue;
                entered[0] += Of("directflow")[r][c];
                entered[1] += Of("interflow")[r][c];
            }
        left[0] += soil->QD[0][1] * W;
        left[1] += soil->QI[0][1] * W;
        int k = 0;
        for (travel_time_zones* z : {&soil->zoneFZT_QD, &soil->zoneFZT_QI}) {
            double pending = 0.0;
            for (int m = 2; m <= z->Intervals(1); ++m) pending += z->Entries(0, 1)[m].sx;
            // The outlet mean is over the whole subbasin in every step.
            EXPECT_DOUBLE_EQ(z->Entries(0, 1)[1].RelCellSum, W) << step << " " << k;
            EXPECT_NEAR(entered[k], left[k] + pending, 1e-3 * std::max(1.0, entered[k])) << step << " " << k;
            ++k;
        }
    }
    EXPECT_GT(entered[0], 0.0);
    EXPECT_GT(entered[1], 0.0);
    EXPECT_EQ(soil->maxzeit[1], 3.0f);
}

TEST_F(SoilRunoff, QgIsTheSameWithTheStatisticsOnAndOff) {
    std::vector<float> qg[2];
    for (int k = 0; k < 2; ++k) {
        soil_section_text s;
        s.statistics_code = k == 0 ? 1001 : 0;
        s.rows[4] = "0.1\t0.1";  // Q0: a baseflow
        ASSERT_EQ(Build(s), 0) << os.str();
        ASSERT_EQ(SetUpTracers(), 0) << os.str();
        Of("precipitation")[2][2] = 15.0f;
        for (int step = 1; step <= 3; ++step) {
            soil->Step(step, 1, 1, 2000);
            for (int i = 1; i <= 8; ++i) {
                ASSERT_TRUE(std::isfinite(soil->Qg[0][i])) << k << " " << i;
                qg[k].push_back(soil->Qg[0][i]);
                EXPECT_GT(soil->QBb[0][i], 0.0f);
            }
        }
    }
    EXPECT_EQ(qg[0], qg[1]);
}

}  // namespace
