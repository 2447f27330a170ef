// The soil model's row loop with ponds and silting-up water.
#include <gtest/gtest.h>

#include "control/landuse_class.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;

struct SoilExchangeStep : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    SoilExchangeStep() {
        model->ctx.landuse_table = landuse.data();
        soils[1].maxratio = 1000.0;
    }
    float** Of(const std::string& label) { return model->table[soil->FindGridIndex(label)].grid; }
    // Soil water of the column in mm: four layers of 0.25 m, hence theta times 250 mm of depth.
    double Storage(int r, int c) {
        double sum = 0.0;
        for (int k = 1; k <= 4; ++k) sum += soil->stacks.theta[r][c][k] * 250.0;
        return sum;
    }
    // Storage change - (precipitation + extra - the outflows) of cell 2,2.
    double Imbalance(double before, double extra) {
        const double out = Of("directflow")[2][2] + Of("interflow")[2][2] + Of("real_transpiration0")[2][2] +
                           Of("baseflow")[2][2];
        // Zero when the balance closes. Water that enters the soil beside the rain goes into
        // extra, and rain held back above the soil counts as negative.
        return Storage(2, 2) - before - (Of("precipitation")[2][2] + extra - out);
    }
};

TEST_F(SoilExchangeStep, TheSurfaceStorageIsWaterInputOnlyWhileSurfaceRoutingIsOn) {
    Grid("SurfStorSiltingUp", 5.0f);
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    Of("precipitation")[2][2] = 2.0f;
    for (int step = 0; step < 2; ++step) {
        const double before = Storage(2, 2);
        soil->StepRows();
        EXPECT_NEAR(Imbalance(before, 0.0), 0.0, 1e-3) << step;  // the 5 mm are left out
    }
    const std::string log = dir.Read("modell.log");
    const std::string note = "unsatzon_model: the grid \"SurfStorSiltingUp\" is not taken as water input, since "
                             "surface routing is off\n";
    ASSERT_NE(log.find(note), std::string::npos) << log;
    // Two steps have run, but a search from just behind the first note finds no second one.
    EXPECT_EQ(log.find(note, log.find(note) + 1), std::string::npos);  // once

    soil->SetSurfaceRoutingActive(1);
    const double before = Storage(2, 2);
    soil->StepRows();
    // With routing on, the 5 mm come in beside the 2 mm of rain, 7 mm less the outflows.
    EXPECT_NEAR(Imbalance(before, 5.0), 0.0, 1e-3);
}

TEST_F(SoilExchangeStep, ThePondGridCarriesTheWaterFromStepToStep) {
    Grid("max_ponding_storage", 0.004f);  // m: 4 mm
    soil_section_text s;
    s.pond = "1";
    ASSERT_EQ(Build(s), 0) << os.str();
    Of("precipitation")[2][2] = 50.0f;
    double before = Storage(2, 2);
    soil->StepRows();
    // 50 mm of rain is more than the soil takes in, so the pond fills to its limit of 4 mm.
    EXPECT_FLOAT_EQ(Of("ponding_storage")[2][2], 4.0f);
    const double pond = Of("ponding_storage")[2][2];
    // The 4 mm on the surface are rain that has not entered the soil, so they are taken off.
    EXPECT_NEAR(Imbalance(before, -pond), 0.0, 1e-3);
    EXPECT_EQ(Of("infiltration_excess")[2][2], 0.0f);

    Of("precipitation")[2][2] = 0.0f;
    before = Storage(2, 2);
    soil->StepRows();
    // Without rain the soil gains what the pond has lost since the first step, less the outflows.
    EXPECT_NEAR(Imbalance(before, pond - Of("ponding_storage")[2][2]), 0.0, 1e-3);
}

}  // namespace
