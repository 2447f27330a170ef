/*
 * Checks how one step's direct runoff and interflow of a subbasin become its delayed outflow and
 * total. Each test advances the travel time zones and adds the step's inflow with Arrive, then
 * calls ConcentrateSubbasinRunoff and reads column 1 of the result rows. That order matters,
 * because the inflow has to be in the zones before they are evaluated. The cases cover the storage
 * recession, the bypass under surface routing, the baseflow mean and the glacier exception.
 */
#include "soil/runoff_concentration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One subbasin's runoff arrays without tracers.
struct Arrays {
    std::vector<float> values = std::vector<float>(6 * 2, 0.0f);
    // Points into values, two floats per row, so a copied Arrays would still refer to the
    // original's buffer.
    std::vector<float*> rows;
    Arrays() {
        for (int k = 0; k < 6; ++k) rows.push_back(values.data() + 2 * k);
    }
    // The result only refers to rows, so the Arrays object must outlive it.
    fq::subbasin_runoff Get() {
        return {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[5]};
    }
};

struct Zones {
    travel_time_zones direct, interflow;
    Zones() {
        direct.Allocate(0, {0, 1});
        interflow.Allocate(0, {0, 1});
    }
    // Every step the subbasin's one cell of weight 1 delivers qd and qi.
    void Arrive(double qd, double qi) {
        // Shifting comes first, so that the new inflow lands in the current step's entry and not
        // in one about to be moved on.
        direct.Shift();
        interflow.Shift();
        zone_record& d = direct.Entries(0, 1)[1];
        d.sx += qd;
        d.n += 1;
        d.RelCellSum += 1;
        zone_record& i = interflow.Entries(0, 1)[1];
        i.sx += qi;
        i.n += 1;
        i.RelCellSum += 1;
    }
};

TEST(RunoffConcentration, ConstantInputFillsTheStorageAsOneMinusExpOfTheStepCount) {
    // kelsqd = dt: h = e^-1 and P_n = 1 - e^-n for 1 mm per step.
    Zones z;
    Arrays a;
    fq::subbasin_runoff r = a.Get();
    fq::concentration_input in;
    in.dt = in.kelsqd = 60.0f;
    in.kelsqi = 120.0f;
    const float expected[] = {0.63212f, 0.86466f, 0.95021f, 0.98168f};
    double stored_before = 0.0, entered = 0.0, left = 0.0;
    // Zones and result rows are kept through the loop because the storage carries over. After step
    // 1, 0.632 has left and 0.368 stays; after step 2, 1.497 has left and 0.503 stays, together
    // the 2 mm that entered.
    for (float e : expected) {
        z.Arrive(1.0, 0.5);
        fq::ConcentrateSubbasinRunoff(z.direct, z.interflow, 1, in, r);
        EXPECT_NEAR(r.QDd[0][1], e, 1e-5);
        EXPECT_FLOAT_EQ(r.QD[0][1], 1.0f);
        EXPECT_FLOAT_EQ(r.Qg[0][1], r.QDd[0][1] + r.QIi[0][1]);
        // The storage holds out·h/(1 − h): what came in either left or stays.
        const double h = std::exp(-1.0);
        const double stored = r.QDd[0][1] * h / (1.0 - h);
        entered += 1.0;
        left += r.QDd[0][1];
        EXPECT_NEAR(entered, left + stored, 1e-5);
        EXPECT_GT(stored, stored_before);
        stored_before = stored;
    }
    EXPECT_NEAR(r.QIi[0][1], 0.5 * (1.0 - std::exp(-2.0)), 1e-5);  // 1 − e^(−4·60/120)
}

TEST(RunoffConcentration, SurfaceRoutingPassesTheWaterOnUnchanged) {
    Zones z;
    Arrays a;
    fq::subbasin_runoff r = a.Get();
    fq::concentration_input in;
    in.surface_routing = true;
    // The closing zero shows that nothing of the earlier 5 is held back.
    for (double q : {2.0, 5.0, 0.0}) {
        z.Arrive(q, q / 2);
        fq::ConcentrateSubbasinRunoff(z.direct, z.interflow, 1, in, r);
        EXPECT_EQ(r.QDd[0][1], r.QD[0][1]);
        EXPECT_EQ(r.QIi[0][1], r.QI[0][1]);
        EXPECT_FLOAT_EQ(r.QDd[0][1], static_cast<float>(q));
    }
}

TEST(RunoffConcentration, BaseflowIsTheMeanOfTheStepNeverNegative) {
    struct Case {
        double sum, weight;
        float qbb;
    };
    // The mean is sum over weight: 3 / 2 gives 1.5, -1.5 is raised to 0, and a zero weight yields
    // 0 whatever the sum.
    const Case cases[] = {{3.0, 2.0, 1.5f}, {-3.0, 2.0, 0.0f}, {0.0, 0.0, 0.0f}, {3.0, 0.0, 0.0f}};
    for (const Case& c : cases) {
        Zones z;
        Arrays a;
        fq::subbasin_runoff r = a.Get();
        fq::concentration_input in;
        in.baseflow_sum = c.sum;
        in.baseflow_weight = c.weight;
        // With no runoff arriving, Qg consists of baseflow alone.
        z.Arrive(0.0, 0.0);
        fq::ConcentrateSubbasinRunoff(z.direct, z.interflow, 1, in, r);
        EXPECT_EQ(r.QBb[0][1], c.qbb) << c.sum << " " << c.weight;
        EXPECT_EQ(r.Qg[0][1], c.qbb);
    }
}

TEST(RunoffConcentration, GlacierSubbasinKeepsTheQgWrittenIntoIt) {
    Zones z;
    Arrays a;
    fq::subbasin_runoff r = a.Get();
    fq::concentration_input in;
    in.glacier = true;
    in.baseflow_sum = in.baseflow_weight = 1.0;
    r.Qg[0][1] = 42.0f;  // the snow model's
    z.Arrive(3.0, 1.0);
    fq::ConcentrateSubbasinRunoff(z.direct, z.interflow, 1, in, r);
    EXPECT_EQ(r.Qg[0][1], 42.0f);
    EXPECT_GT(r.QDd[0][1], 0.0f);  // still computed
    EXPECT_GT(r.QIi[0][1], 0.0f);
    EXPECT_EQ(r.QBb[0][1], 1.0f);
}

}  // namespace
