/*
 * Runs the groundwater solver on small made-up aquifers and compares its heads and flows with
 * closed-form solutions, with a water balance, or with the same run under another sweep order. A
 * step test fills the model's named grids, calls Build with the solver settings and then calls
 * Step, after which the results are read from the layers. Rows and columns count from 1, and
 * nodata marks holes, unset boundaries and faces without flow. The last tests call the face, cell
 * and relaxation kernels directly, then compare threaded sweeps with serial ones bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lateral/gw_fixture.h"
#include "lateral/gw_sweep.h"
#include "lateral/gw_transmissivity.h"

namespace {

using fqtest::gw_model;
using fqtest::gw_section_text;
using fqtest::kNodata;

// A row of cells with fixed heads at its two ends.
void FixEnds(gw_model& m, float left, float right) {
    // Passing nodata for one end leaves that end without a fixed head, which makes it a closed
    // edge.
    float** fix = m.Find("gw_boundary_fix_h_1");
    for (int r = 1; r <= m.nrows; ++r) {
        fix[r][1] = left;
        fix[r][m.ncols] = right;
    }
}

TEST(GroundwaterStep, ConfinedSteadyFlowBetweenTwoFixedHeadsIsLinear) {
    gw_model m(1, 21, 10.0);
    m.Aquifer(1, 0.0f, 7.0f, 1.0f, 1e-4f, 1e-4f);  // heads above the top: confined
    FixEnds(m, 10.0f, 5.0f);
    gw_section_text s;
    // The error limit lies far below the 1e-4 allowed on the heads, so that what is left of the
    // iteration error cannot decide the result.
    s.maxiter = 5000;
    s.maxerror = 1e-10;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    // Storage delays the response, so the steady profile only appears after enough steps.
    for (int k = 0; k < 40; ++k) m.Step();
    // The head falls 5 m over 20 faces, 0.25 m each: 10.0 in column 1, 7.5 in column 11 and 5.0 in
    // column 21.
    for (int c = 1; c <= 21; ++c) EXPECT_NEAR(m.gw->layers[1].head[1][c], 10.0 - 0.25 * (c - 1), 1e-4) << c;
    // Darcy: the same flow through every face, none beyond the last cell.
    for (int c = 1; c < 21; ++c) EXPECT_NEAR(m.gw->layers[1].flow_x[1][c], 0.25 * 1e-4 / 10.0, 1e-9) << c;
    EXPECT_EQ(m.gw->layers[1].flow_x[1][21], kNodata);
}

TEST(GroundwaterStep, HeadStepInAConfinedAquiferFollowsErfc) {
    // T = 1e-3 m2/s, S = 1e-3: T / S = 1 m2/s; 60 steps of 10 minutes.
    gw_model m(1, 201, 10.0);
    m.Aquifer(1, 0.0f, 0.0f, 1.0f, 1e-3f, 1e-3f);
    // Only the left end is fixed. The closed right end lies 2000 m away, where erfc(2000 / 379) is
    // practically zero, so the row behaves like the endless aquifer of the formula.
    FixEnds(m, 1.0f, kNodata);
    gw_section_text s;
    s.time_step = 10;
    s.maxiter = 100000;
    s.maxerror = 1e-6;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    for (int k = 0; k < 60; ++k) m.Step();
    // The length 2 * sqrt(T / S * t) with t = 36000 s is about 379 m.
    const double spread = 2.0 * std::sqrt(1.0 * 60 * 600.0);
    for (int c = 6; c <= 41; c += 5) {
        const double exact = std::erfc(10.0 * (c - 1) / spread);
        // The tolerance is relative, because the head drops from about 0.85 at 50 m to about 0.14
        // at 400 m and a fixed one would be too lax at the far end.
        EXPECT_NEAR(m.gw->layers[1].head[1][c], exact, 0.05 * exact) << "x = " << 10 * (c - 1);
    }
}

TEST(GroundwaterStep, DupuitFlowBetweenTenAndFiveMetres) {
    // Unconfined over a bottom at 0 m: T = h K; h(x)^2 is linear.
    gw_model m(1, 101, 10.0);
    m.Aquifer(1, 20.0f, -12.5f, 20.0f, 1e-4f, 1e-3f);
    FixEnds(m, 10.0f, 5.0f);
    gw_section_text s;
    // The step is given in minutes, so the 80 steps cover 80 days and the profile has time to
    // become steady.
    s.time_step = 1440;
    s.maxiter = 20000;
    s.maxerror = 1e-6;
    s.sor = 1.8;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    for (int k = 0; k < 80; ++k) m.Step();
    // Column 51 is halfway, where h^2 = (100 + 25) / 2 = 62.5. A transmissivity that ignored the
    // head would give 7.5 m, well outside the tolerance.
    EXPECT_NEAR(m.gw->layers[1].head[1][51], std::sqrt(62.5), 0.01);
    EXPECT_NEAR(std::sqrt(62.5), 7.906, 5e-4);
}

TEST(GroundwaterStep, AClosedDomainConservesStorageAndHandsLayerOnesLossOn) {
    gw_model m(6, 5, 50.0);
    m.Hole(3, 3);
    m.Hole(1, 1);
    m.extents[1] = {2, 5};
    m.Aquifer(2, 0.0f, 5.0f, 10.0f, 1e-4f, 1e-3f, 1e-7f);  // both layers confined
    m.Find("gw_storage_coeff_2")[2][4] = 5e-4f;
    m.Find("gw_k_x_2")[4][2] = 3e-4f;
    m.Find("gw_boundary_fix_q_1")[2][2] = 1e-6f;
    m.Find("gw_boundary_fix_q_2")[5][4] = -4e-7f;
    gw_section_text s;
    s.layers = 2;
    s.alpha = 0.7;
    s.maxiter = 100000;
    s.maxerror = 1e-9;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    const double area = 50.0 * 50.0, dt = 3600.0;
    for (int step = 0; step < 3; ++step) {
        m.Step();
        double stored = 0.0;
        for (int l = 1; l <= 2; ++l) {
            const fq::gw_layer& g = m.gw->layers[l];
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 5; ++c)
                    if (m.zone_grid[r][c] > kNodata)
                        stored += g.storage[r][c] * area * (static_cast<double>(g.head[r][c]) - g.head_old[r][c]);
        }
        // The two fixed fluxes are the only water that enters or leaves: 6e-7 m/s * 2500 m2 * 3600
        // s = 5.4 m3 per step.
        const double sources = (1e-6 - 4e-7) * area * dt;
        EXPECT_NEAR(stored, sources, 1e-4 * std::fabs(sources)) << "step " << step;
    }
    const fq::gw_layer& first = m.gw->layers[1];
    float** baseflow = m.Find("baseflow");
    EXPECT_LT(baseflow[2][2], 0.0f);  // rising head: the column fills from below
    // (h_old - h) * S / dt, which the column took in full: in mm per step.
    EXPECT_FLOAT_EQ(baseflow[2][2], static_cast<float>((static_cast<double>(first.head_old[2][2]) - first.head[2][2]) *
                                                       1e-3 * 1000.0));
    EXPECT_EQ(baseflow[3][3], 0.0f);  // outside the domain: left alone
}

TEST(GroundwaterStep, SweepCountOverRelaxationAndOscillations) {
    auto build = [](gw_model& m, double sor, int maxiter) {
        m.Aquifer(1, 0.0f, 5.0f, 1.0f, 1e-4f, 1e-2f);
        m.Find("gw_boundary_fix_q_1")[2][2] = 1e-6f;
        gw_section_text s;
        s.sor = sor;
        s.maxiter = maxiter;
        s.maxerror = 1e-6;
        EXPECT_EQ(m.Build(s), 0) << m.os.str();
        // Makes the step write its summary line to the log, which is searched for below.
        m.gw->output_interval = 1;
    };
    // A positive sor is used as a fixed factor, while 0 and -1 both select the adaptive one.
    gw_model one(3, 4, 10.0), adaptive_one(3, 4, 10.0), adaptive(3, 4, 10.0), plain(3, 4, 10.0);
    build(one, 1.0, 1);
    build(adaptive_one, 0.0, 1);
    build(adaptive, -1.0, 1000);
    build(plain, 1.0, 1000);
    for (gw_model* m : {&one, &adaptive_one, &adaptive, &plain}) m->Step();
    EXPECT_EQ(one.gw->iteration.sweeps, 1);
    EXPECT_NE(one.os.str().find("GWlevel 1, Steps 1 err "), std::string::npos) << one.os.str();
    EXPECT_NE(one.os.str().find(", SOR 1, osc. at 0 points (av: 0, max 0)\n"), std::string::npos) << one.os.str();
    // The adaptive factor is 1 in a step's first sweep.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(adaptive_one.gw->layers[1].head[r][c], one.gw->layers[1].head[r][c]);
    // Twelve cells with factor 1 each.
    EXPECT_DOUBLE_EQ(adaptive_one.gw->iteration.factor_sum, 12.0);
    EXPECT_GT(plain.gw->iteration.sweeps, 1);
    EXPECT_GT(adaptive.gw->iteration.sweeps, 1);
    EXPECT_DOUBLE_EQ(adaptive.gw->iteration.factor_count, 12.0);  // the last sweep's
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_NEAR(adaptive.gw->layers[1].head[r][c], plain.gw->layers[1].head[r][c], 1e-4);

    // The source turned round: every head that rose now falls.
    plain.Find("gw_boundary_fix_q_1")[2][2] = -1e-6f;
    const fq::gw_layer& g = plain.gw->layers[1];
    // A turn needs three time levels, so it can only show in this second step: the first raised
    // the heads, and this one lowers them.
    plain.Step();
    long long turned = 0;
    double largest = 0.0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            const double p = static_cast<double>(g.head_old[r][c]) - g.head_old_old[r][c];
            const double n = static_cast<double>(g.head[r][c]) - g.head_old[r][c];
            // The limit of 1e-6 m on both changes keeps cells that barely moved out of the count,
            // which has to match the solver's own exactly.
            if (p > 1e-6 && n < -1e-6) {
                ++turned;
                largest = std::max(largest, std::fabs(n));
            }
        }
    // Without this, the comparison of counts would also pass with zero on both sides.
    EXPECT_GT(turned, 0);
    EXPECT_EQ(plain.gw->iteration.oscillations, turned);
    EXPECT_DOUBLE_EQ(plain.gw->iteration.amplitude_max, largest);
}

TEST(GroundwaterStep, FlowsCrossEveryFaceBetweenDomainCells) {
    gw_model m(3, 3, 10.0);
    m.Hole(2, 2);
    m.Aquifer(1, 0.0f, 5.0f, 1.0f, 2e-4f, 1e-4f);
    ASSERT_EQ(m.Build(gw_section_text{}), 0);
    fq::gw_layer& g = m.gw->layers[1];
    // Heads grow by 1 per column and by 10 per row. Flow is positive towards higher indices, so
    // every flow here is negative: -1 * 2e-4 / 10 across an east face.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            if (m.zone_grid[r][c] > kNodata) g.head[r][c] = static_cast<float>(10 * r + c);
    m.gw->CalcFlows();
    EXPECT_FLOAT_EQ(g.flow_x[3][1], -1.0f * 2e-4f / 10.0f);  // the last row
    EXPECT_FLOAT_EQ(g.flow_y[1][3], -10.0f * 2e-4f / 10.0f);  // the last column
    EXPECT_FLOAT_EQ(g.flow_y[2][3], -10.0f * 2e-4f / 10.0f);
    EXPECT_EQ(g.flow_x[1][3], kNodata);  // beyond the grid edge
    EXPECT_EQ(g.flow_y[3][1], kNodata);
    EXPECT_EQ(g.flow_x[2][1], kNodata);  // towards the hole
    EXPECT_EQ(g.flow_y[1][2], kNodata);
    m.gw->CalcTransmissivities();
    // A closed face has transmissivity 0, not nodata as in the flow grids: the cell balance
    // multiplies by it directly, and zero drops the neighbour out.
    EXPECT_EQ(g.tx[2][1], 0.0f);
    EXPECT_EQ(g.ty[1][2], 0.0f);
    EXPECT_GT(g.tx[1][1], 0.0f);
}

TEST(GroundwaterKernels, FaceTransmissivityAndAnIsolatedCell) {
    struct Face {
        double u, v, k_own, k_next, expected;
    };
    // A negative value marks a dry cell. Zero does not: in the last row it enters the harmonic
    // mean and closes the face, where a dry cell would have taken the neighbour's 5.
    const Face kFaces[] = {
        {2.0, 6.0, 1.0, 1.0, 3.0},   // harmonic mean
        {-1.0, 6.0, 1.0, 1.0, 6.0},  // a dry cell takes its neighbour's
        {-1.0, 6.0, 0.0, 1.0, 0.0},  // unless it does not conduct
        {4.0, -1.0, 1.0, 1.0, 4.0},
        {-1.0, -2.0, 1.0, 1.0, 0.0},
        {0.0, 5.0, 1.0, 1.0, 0.0},
    };
    for (const Face& f : kFaces) EXPECT_DOUBLE_EQ(fq::FaceTransmissivity(f.u, f.v, f.k_own, f.k_next), f.expected);
    // With the top at 10 m and a thickness of 4 m, a head of 12 fills the whole layer, 4 * 0.5 =
    // 2. A head of 8 leaves 2 m dry, so (4 - 2) * 0.5 = 1.
    EXPECT_DOUBLE_EQ(fq::SaturatedTransmissivity(12.0, 10.0, 4.0, 0.5), 2.0);
    EXPECT_DOUBLE_EQ(fq::SaturatedTransmissivity(8.0, 10.0, 4.0, 0.5), 1.0);

    fq::gw_cell_balance isolated;
    isolated.dt_s = 3600.0;
    isolated.area = 100.0;
    // With neither storage nor conducting faces the balance has nothing to divide by, so the cell
    // must keep the head it had.
    EXPECT_EQ(fq::GaussSeidelHead(isolated, 7.5), 7.5);
    const fq::gw_relaxed w = fq::RelaxHead(1.0, 1.5, 0.9, 0.0);  // r = 0.5 / 0.1 + 1, capped
    EXPECT_DOUBLE_EQ(w.factor, 2.0);
    // The capped factor applies to the whole change: 1.0 + 2 * 0.5 = 2.0.
    EXPECT_DOUBLE_EQ(w.head, 2.0);
    EXPECT_DOUBLE_EQ(fq::RelaxHead(1.0, 0.5, 0.9, 0.0).factor, 1.0);  // turning: no acceleration
}

TEST(GroundwaterStep, PipelinedSweepsGiveTheHeadsOfTheSerialOrder) {
    // The sweep limit, and a tolerance that stops the sweeps of a layer
    // before it, at a sweep count every thread of the team must agree on.
    struct limit_case {
        int maxiter;
        double maxerror;
        bool stops_early;
    };
    // The first case is too strict to converge within 15 sweeps and runs to the limit; the second
    // converges before its 1000.
    for (const limit_case lc : {limit_case{15, 1e-7, false}, limit_case{1000, 2e-4, true}}) {
        SCOPED_TRACE(lc.maxiter);
        auto run = [&lc](gw_model& m, bool pipelined) {
            m.Aquifer(2, 100.0f, -3.0f, 20.0f, 1e-4f, 0.05f, 1e-6f);
            float** kx = m.Find("gw_k_x_1");
            float** fix = m.Find("gw_boundary_fix_h_2");
            float** q = m.Find("gw_boundary_fix_q_1");
            float** d = m.Find("groundwater_distance");
            for (int r = 1; r <= m.nrows; ++r) {
                fix[r][1] = 90.0f;
                for (int c = 1; c <= m.ncols; ++c) {
                    // Conductivities, holes and sources follow from the indices alone, so the
                    // three models start out identical.
                    kx[r][c] = 1e-4f * (1.0f + static_cast<float>((r * 7 + c * 13) % 10));
                    d[r][c] = -3.0f - 0.01f * static_cast<float>((r * c) % 50);
                    if ((r + c) % 97 == 0) m.Hole(r, c);
                    if ((r * 3 + c) % 211 == 0) q[r][c] = 2e-7f;
                }
            }
            gw_section_text s;
            s.layers = 2;
            s.maxiter = lc.maxiter;
            s.maxerror = lc.maxerror;
            s.sor = 0.0;
            s.alpha = 0.8;
            EXPECT_EQ(m.Build(s), 0) << m.os.str();
            m.gw->sweeps = pipelined ? gwflowclass::sweep_order::pipelined : gwflowclass::sweep_order::serial;
            for (int k = 0; k < 3; ++k) m.Step();
        };
        gw_model serial(200, 210, 100.0), pipelined(200, 210, 100.0), fastest(200, 210, 100.0);
        run(serial, false);
        run(pipelined, true);
        run(fastest, true);
        // The sweep order is switched on a model that has already run, which must not change its
        // heads. All three models have made five steps when compared.
        fastest.gw->sweeps = gwflowclass::sweep_order::fastest;
        for (int k = 0; k < 2; ++k) {
            fastest.Step();
            serial.Step();
            pipelined.Step();
        }
        // Equality is exact because a cell uses the new heads of its north and west neighbours: a
        // thread running ahead of the row above would read old ones and give other digits.
        for (int l = 1; l <= 2; ++l)
            for (int r = 1; r <= 200; ++r)
                for (int c = 1; c <= 210; ++c)
                    for (const gw_model* m : {&pipelined, &fastest})
                        ASSERT_EQ(m->gw->layers[l].head[r][c], serial.gw->layers[l].head[r][c])
                            << l << " " << r << " " << c;
        EXPECT_EQ(pipelined.gw->iteration.factor_sum, serial.gw->iteration.factor_sum);
        EXPECT_EQ(pipelined.gw->iteration.sweeps, serial.gw->iteration.sweeps);
        // Confirms that each case ended the way it was set up to, by the limit or by the
        // tolerance.
        EXPECT_EQ(serial.gw->iteration.sweeps < lc.maxiter, lc.stops_early) << serial.gw->iteration.sweeps;
    }
}

}  // namespace
