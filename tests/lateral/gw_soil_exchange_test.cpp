// The soil model and the groundwater model in turn, as the driver runs
// them, over a slope of shallow columns on one aquifer layer: the upper
// columns drain to field capacity while the aquifer's gradient still
// drives water downhill. No water may be created or lost: the change of
// the soil storage and of the water layer 1 holds back is the runoff.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "control/landuse_class.h"

#include "lateral/gw_fixture.h"
#include "soil/soil_fixture.h"

namespace fqtest {
namespace {

constexpr int kSteps = 36;

struct SoilOverAquifer : SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    std::unique_ptr<gwflowclass> gw;
    double boundary = 0.0;  // over the run [mm]

    ~SoilOverAquifer() override {
        if (gw) gw->Release();
    }

    // Columns of 4 x 0.1 m falling 2 m per grid column, so that an upper
    // column's bottom lies above the next one's surface; aquifer
    // conductivity k [m/s].
    void Build(float k, bool glacier, bool fixed_head) {
        if (glacier) Grid("ice_firn", submodel_model::kNodata)[2][1] = 1.0f;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) elevation[r][c] = 20.0f - 2.0f * static_cast<float>(c - 1);
        UseSoil(4, 0.1);
        soils[1].maxratio = 1000.0;
        model->ctx.landuse_table = landuse.data();
        const soil_section_text soil_text;
        ASSERT_EQ(SoilModelFixture::Build(soil_text), 0);
        soil->groundwater_switch = 1;
        Grid("aquifer_thickness_1", 50.0f);
        Grid("gw_k_x_1", k);
        Grid("gw_k_y_1", k);
        Grid("gw_storage_coeff_1", 0.1f);
        // At the foot of the slope, within the lowest columns.
        if (fixed_head) Grid("gw_boundary_fix_h_1", submodel_model::kNodata)[2][3] = 15.75f;
        else Grid("gw_boundary_fix_h_1", submodel_model::kNodata);
        Grid("gw_boundary_fix_q_1", submodel_model::kNodata);
        gw_section_text gw_text;
        gw_text.maxerror = 1e-10;
        dir.Write("run.$$$", soil_text.Text() + gw_text.Text());
        int status = -1;
        gw = std::make_unique<gwflowclass>(status, os, nullptr, 100, "groundwater_flow", model->ctx, nullptr);
        ASSERT_EQ(status, 0) << os.str();
        gw->SetupTracers(status, 0, nullptr, nullptr, 100);
        ASSERT_EQ(status, 0) << os.str();
        soil->SetupTracers(status, 0, nullptr, nullptr, 100);
        ASSERT_EQ(status, 0) << os.str();
        gw->SetState(1);
        soil->SetState(1);
    }

    template <class F>
    double Sum(F value) const {
        double s = 0.0;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (subbasins[r][c] != submodel_model::kNodata) s += value(r, c);
        return s;
    }
    // The soil's water [mm], less what layer 1 holds back below the tables.
    double Stored() const {
        const double soil_water = Sum([&](int r, int c) {
            double w = 0.0;
            for (int k = 1; k <= 4; ++k) w += soil->stacks.theta[r][c][k] * 0.1;
            return 1000.0 * w;
        });
        return soil_water - Sum([&](int r, int c) { return 1000.0 * gw->column_exchange.Carried(r, c); });
    }
    double Runoff() const {
        return Sum([&](int r, int c) {
            return static_cast<double>(soil->grids.directflow[r][c]) + soil->grids.interflow[r][c];
        });
    }
    // What left through the fixed head [mm over one cell].
    double Boundary() const {
        return Sum([&](int r, int c) {
            return 1000.0 * gw->column_exchange.BoundaryOutflow(r, c) / (gw->geometry.Dx(r, c) * gw->geometry.Dy(r, c));
        });
    }
    double Exchanged() const {
        return Sum([&](int r, int c) { return std::fabs(static_cast<double>(soil->grids.baseflow[r][c])); });
    }

    // Runs the two models in turn and checks the balance of every step.
    void RunInBalance(bool glacier, bool fixed_head = false) {
        Build(0.05f, glacier, fixed_head);
        double before = Stored();
        double exchanged = 0.0;
        boundary = 0.0;
        double last_boundary = 0.0;
        int cut_steps = 0;
        for (long t = 1; t <= kSteps; ++t) {
            soil->Step(t, 1, 1, 2000);
            const double moved = Exchanged();  // mm, as the soil step leaves it
            gw->Step(t, 1, 1, 2000);
            const double after = Stored();
            // Rounding of float water contents and heads against mm of baseflow.
            // The columns give in a step what the aquifer moved in the one
            // before, through the fixed head too.
            EXPECT_NEAR(after - before, -Runoff() - last_boundary, 1e-3 + 1e-5 * moved) << "step " << t;
            last_boundary = Boundary();
            boundary += last_boundary;
            exchanged += moved;
            before = after;
            if (gw->column_exchange.CutPasses() > 0) ++cut_steps;
        }
        EXPECT_GT(exchanged, 100.0);  // the aquifer moved water downhill
        EXPECT_GT(cut_steps, 0);      // and met columns that had no more to give
        // Field capacity at 3.45 m suction is the least a column gives down to.
        const double fc = soils[1].ThetaFromSuction(1, 3.45);
        for (int k = 1; k <= 4; ++k) EXPECT_GE(soil->stacks.theta[3][1][k], fc - 1e-6) << k;
    }
};

// Upper columns that run dry cut the aquifer's flows.
TEST_F(SoilOverAquifer, KeepsTheWaterBalanceWhereColumnsRunDry) { RunInBalance(false); }

// A glacier cell, which the soil model leaves to the snow model, gives
// nothing of what it is asked: layer 1 holds that back below its table.
TEST_F(SoilOverAquifer, KeepsTheWaterBalanceWhereAColumnGivesNothing) {
    RunInBalance(true);
    EXPECT_GT(gw->column_exchange.Carried(2, 1), 0.0);
}

// A fixed head at the foot of the slope: what the aquifer carries there
// leaves the basin, and so does what that cell's column gives.
TEST_F(SoilOverAquifer, KeepsTheWaterBalanceWithAFixedHead) {
    RunInBalance(false, true);
    EXPECT_GT(boundary, 10.0);
}

}  // namespace
}  // namespace fqtest
