#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "lateral/surface_flow_velocity.h"
#include "lateral/surfrout_fixture.h"

namespace {

using fqtest::surfrout_model;
using fqtest::surfrout_section_text;

// A sub-step set by the test instead of the flow.
struct fixed_stable_step : surfaceroutingclass {
    using surfaceroutingclass::surfaceroutingclass;
    float CalcStableTimeStep() override { return stable; }
    float stable = 1e36f;
};

// The 10 x 10 plane falls toward row 1, which is a river; every land cell
// holds `mm` of direct runoff.
struct SurfaceRoutingStep : fqtest::SurfaceRoutingFixture {
    void RiverRow() {
        for (int c = 1; c <= model->ncols; ++c) river_depth[1][c] = river_width[1][c] = 1.0f;
    }
    void Rain(float mm) {
        for (int r = 1; r <= model->nrows; ++r)
            for (int c = 1; c <= model->ncols; ++c) directflow[r][c] = mm;
    }
    template <class M = surfaceroutingclass>
    void Start(const surfrout_section_text& s = {}, int tracers = 0, tracer_info* info = nullptr) {
        if (!model) Grids();
        RiverRow();
        ASSERT_EQ(Build<M>(s), 0) << os.str();
        ASSERT_EQ(SetUp(tracers, info), 0) << os.str();
        Wire(1e-3f, tracers);
    }
    double Sum(float** g, bool river) const {
        double s = 0.0;
        for (int r = 1; r <= model->nrows; ++r)
            for (int c = 1; c <= model->ncols; ++c)
                if ((river_depth[r][c] > 0.0f) == river) s += g[r][c];
        return s;
    }
    double All(float** g) const { return Sum(g, true) + Sum(g, false); }
    void Step(int k = 0) { sr->Step(1 + k, 1, 6, 2000); }
};

TEST_F(SurfaceRoutingStep, ASingleSubStepBalancesEveryCell) {
    // One sub-step longer than the step: its fluxes would drain more than a
    // cell holds, so they are cut down before the receivers take them.
    surfrout_section_text s;
    s.min_substep = "5000";
    s.max_substep = "5000";
    Start(s);
    Rain(3.0f);
    std::vector<std::vector<float>> before(11, std::vector<float>(11, 3.0f));
    Step();
    EXPECT_EQ(sr->substeps_of_last_step, 1);
    EXPECT_FLOAT_EQ(sr->substep_of_last_step, 5000.0f);
    double in = 0.0, out = 0.0;
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) {
            const float after = r == 1 ? directflow[r][c] : storage[r][c];
            EXPECT_NEAR(after, before[r][c] + sr->inflow.grid[r][c] - sr->outflow.grid[r][c], 1e-5) << r << "," << c;
            EXPECT_GE(storage[r][c], 0.0f);
            in += sr->inflow.grid[r][c];
            out += sr->outflow.grid[r][c];
        }
    EXPECT_GT(out, 0.0);
    EXPECT_NEAR(in, out, 1e-4);
    EXPECT_NEAR(Sum(directflow, true) + Sum(storage, false), 300.0, 1e-3);
    // The top row has no inflow and gives away everything it held.
    EXPECT_NEAR(storage[10][5], 0.0f, 1e-6);
}

TEST_F(SurfaceRoutingStep, WaterLeftOnLandReturnsUntilTheRiverTakesAllTheInput) {
    // The soil model hands what stays on land back as its next input, as if
    // nothing infiltrated.
    Start();
    double delivered = 0.0;
    for (int k = 0; k < 40; ++k) {
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 10; ++c) directflow[r][c] = 1.0f + (r == 1 ? 0.0f : storage[r][c]);
        const double land_before = All(directflow);
        Step(k);
        // Per step: what came in is at the river or still on land.
        EXPECT_NEAR(Sum(directflow, true) + Sum(storage, false), land_before, 1e-3 * land_before) << k;
        delivered = Sum(directflow, true);
        // With one interval and an instant storage the zone's runoff is the
        // mean over all its cells of what reached the river.
        EXPECT_NEAR(sr->QD[0][1], delivered / 100.0, 1e-5);
        EXPECT_NEAR(sr->Qg[0][1], sr->QD[0][1], 1e-5);
    }
    EXPECT_NEAR(delivered, 100.0, 0.5);
    EXPECT_GT(sr->substeps_of_last_step, 1);
    // On a plane the weights stay the same from the second sub-step on.
    EXPECT_EQ(sr->stacks[surfaceroutingclass::kWeights].levels[5][5][0], 8.0f);
}

TEST_F(SurfaceRoutingStep, NoWaterCrossesIntoAnotherZone) {
    // Zone 1 west of zone 2 on a plane falling toward NE: the cells on the
    // zone border would send water east; it stays in its zone instead.
    Grids(std::make_unique<surfrout_model>(10, 10, 2, [](int, int c) { return c <= 5 ? 1.0f : 2.0f; }));
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) elevation[r][c] = 100.0f + 0.1f * static_cast<float>(r) - 0.1f * c;
    Start();
    for (int k = 0; k < 3; ++k) {
        Rain(2.0f);
        Step(k);
        double zone1 = 0.0;
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 5; ++c) zone1 += r == 1 ? directflow[r][c] : storage[r][c];
        EXPECT_NEAR(zone1, 100.0, 1e-3) << k;
        EXPECT_NEAR(Sum(directflow, true) + Sum(storage, false), 200.0, 1e-3) << k;
    }
    double river1 = 0.0;
    for (int c = 1; c <= 5; ++c) river1 += directflow[1][c];
    EXPECT_NEAR(sr->QD[0][1], river1 / 50.0, 1e-5);
}

// The one-cell in- and outflow is what the sub-step gave each cell: after a
// step of one sub-step on two zones, every cell's volumes over it, in mm.
TEST_F(SurfaceRoutingStep, TheInAndOutflowOfOneCellAreThoseOfTheSubStep) {
    Grids(std::make_unique<surfrout_model>(10, 10, 2, [](int, int c) { return c <= 5 ? 1.0f : 2.0f; }));
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) elevation[r][c] = 100.0f + 0.1f * static_cast<float>(r) - 0.1f * c;
    surfrout_section_text s;
    s.min_substep = "5000";
    s.max_substep = "5000";
    Start(s);
    Rain(3.0f);
    Step();
    ASSERT_EQ(sr->substeps_of_last_step, 1);
    std::vector<std::vector<float>> in(11, std::vector<float>(11)), out = in;
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) {
            in[r][c] = sr->inflow.grid[r][c];
            out[r][c] = sr->outflow.grid[r][c];
        }
    const float area = sr->cellsize * sr->cellsize;
    int receiving = 0;
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) {
            sr->AccumulateInOut(r, c, 5000.0f);
            EXPECT_EQ(sr->inflow.grid[r][c] * 1000.0f / area, in[r][c]) << r << "," << c;
            // The step takes from the outflow what would leave the storage below 0.
            EXPECT_NEAR(sr->outflow.grid[r][c] * 1000.0f / area, out[r][c], 1e-5f) << r << "," << c;
            receiving += in[r][c] > 0.0f;
        }
    EXPECT_GT(receiving, 40);
}

TEST_F(SurfaceRoutingStep, SubStepsFollowTheStableStepWithinTheirLimits) {
    struct Case {
        float stable;
        const char *min, *max;
        int count;
        float length;
    } cases[] = {
        {700.0f, "60", "3600", 6, 600.0f},   // 3600 / (int(3600 / 700) + 1)
        {1000.0f, "100", "700", 6, 700.0f},  // 900 capped; 4200 s are routed
        {1e36f, "60", "3600", 1, 3600.0f},   // nothing flows
        {700.0f, "7200", "7200", 0, 0.0f},   // min_substep of 120 dt: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stable);
        surfrout_section_text s;
        s.min_substep = c.min;
        s.max_substep = c.max;
        Grids();
        Start<fixed_stable_step>(s);
        static_cast<fixed_stable_step&>(*sr).stable = c.stable;
        Rain(2.0f);
        Step();
        EXPECT_EQ(sr->substeps_of_last_step, c.count);
        EXPECT_FLOAT_EQ(sr->substep_of_last_step, c.length);
        if (c.count == 0) {
            // The step's runoff stays on the land and none reaches the queues.
            EXPECT_EQ(storage[5][5], 2.0f);
            EXPECT_EQ(sr->QD[0][1], 0.0f);
        }
    }
}

TEST_F(SurfaceRoutingStep, DiagonalFlowFollowsTheSlopeAlongTheDiagonal) {
    // A plane falling toward NE: the NE velocity is Manning's for the drop
    // over L * sqrt 2, as the geometry measures it.
    Grids();
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) elevation[r][c] = 100.0f + 0.1f * static_cast<float>(r) - 0.1f * c;
    surfrout_section_text s;
    s.min_substep = "3600";  // one sub-step: the velocities of the first
    Start(s);
    Rain(2.0f);
    Step();
    const float* w = sr->stacks[surfaceroutingclass::kWeights].levels[5][5];
    const float* v = sr->stacks[surfaceroutingclass::kVelocity].levels[5][5];
    EXPECT_EQ(v[0], 2.0f);
    fq::roughness_params p;
    p.K_ST = 20.0;
    fq::direction_flow_input in;
    in.L = 10.0;
    in.depth = 0.002;
    in.step_seconds = 3600.0;
    in.weight = w[2];
    in.slope = 0.2 / (10.0 * std::sqrt(2.0));
    in.velocity_max_error = 1e-7;
    in.velocity_max_steps = 100;
    in.roughness = &p;
    EXPECT_NEAR(v[2], fq::DirectionFlow(in).v, 1e-6);
}

TEST_F(SurfaceRoutingStep, InterflowCountsAgainstTheWholeZoneFromTheFirstStep) {
    // Interval 1 on row 1, 2 on row 2 and so on: the interflow of row 1
    // arrives at once, the others later, and every cell delivers once.
    Grids();
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) flow_times[r][c] = static_cast<float>(r);
    Start();
    double delivered = 0.0;
    for (int k = 0; k < 12; ++k) {
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 10; ++c) interflow[r][c] = k == 0 ? 1.0f : 0.0f;
        Rain(0.0f);
        Step(k);
        delivered += sr->QI[0][1];
        if (k < 10) {
            EXPECT_NEAR(sr->QI[0][1], 0.1, 1e-6) << k;  // one row of ten each step
        }
    }
    EXPECT_NEAR(delivered, 1.0, 1e-5);
}

TEST_F(SurfaceRoutingStep, ATracerTravelsWithTheWater) {
    tracer_info info[2];
    info[1].name = "chl";
    info[1].evaporating = 1;
    info[1].half_time = fq::kNoHalfTime;
    info[1].gridext = "asc";
    info[1].statext = "sta";
    Grids();
    float** cqd = model->Grid("_CONC_QD_1_", 2.0f);
    model->Grid("_CONC_QI_1_", 0.0f);
    Start({}, 1, info);
    Rain(4.0f);
    Step();
    // What reached the river carries the concentration it had on land.
    for (int c = 1; c <= 10; ++c) EXPECT_NEAR(cqd[1][c], 2.0f, 1e-4) << c;
    EXPECT_EQ(cqd[5][5], 0.0f);
    // What stays on land keeps it for silting-up.
    EXPECT_NEAR(sr->tracer_grids[1].siltingup[5][5], 2.0f, 1e-4);
    EXPECT_NEAR(sr->QD[1][1], 2.0f, 1e-4);
    EXPECT_NEAR(sr->Qg[1][1], 2.0f, 1e-4);
    EXPECT_GT(sr->Qg[0][1], 0.0f);
}

// Every value of the surface routing's section, in the order written: the
// travel-time zones, the two linear storages and the water held on every
// land cell, the first and the last of each row among them.
std::vector<double> SectionValues(surfaceroutingclass& m, float** held) {
    std::vector<double> v;
    for (int t = 0; t <= m.tracer_count; ++t)
        for (int i = 1; i <= m.number_of_zones; ++i) {
            for (const travel_time_zones* z : {&m.zoneFZT_QD, &m.zoneFZT_QI}) {
                const zone_record* e = z->Entries(t, i);
                for (int k = 1; k <= z->Intervals(i); ++k)
                    v.insert(v.end(), {e[k].n, e[k].sx, e[k].zonenwert, e[k].rel, e[k].RelCellSum});
            }
            v.push_back(m.QDd[t][i]);
            v.push_back(m.QIi[t][i]);
        }
    for (int r = 1; r <= m.nrows; ++r)
        for (int c = 1; c <= m.ncols; ++c) v.push_back(held[r][c]);
    return v;
}

TEST_F(SurfaceRoutingStep, ItsStorageSectionComesBackToTheBit) {
    Grids();
    for (int r = 1; r <= model->nrows; ++r)
        for (int c = 1; c <= model->ncols; ++c) flow_times[r][c] = static_cast<float>(1 + (r + c) % 3);
    Start();
    Rain(3.0f);
    Step(0);
    Rain(0.7f);
    Step(1);
    // Water on the land that no six digits hold, different in every cell.
    for (int r = 2; r <= model->nrows; ++r)
        for (int c = 1; c <= model->ncols; ++c) storage[r][c] = 1.0f / static_cast<float>(3 * r + c);
    const std::vector<double> kept = SectionValues(*sr, storage);
    ASSERT_GT(std::count_if(kept.begin(), kept.end(), [](double x) { return x != 0.0; }), 100);
    sr->ReadStorageContent(std::string("storage.ftz"));  // readgrid 0: the name, for the end of the run
    sr->SetState(1);
    Drop();  // writes the section
    for (int r = 1; r <= model->nrows; ++r)
        for (int c = 1; c <= model->ncols; ++c) storage[r][c] = 0.0f;
    surfrout_section_text s;
    s.readgrid = "1";
    Start(s);
    sr->ReadStorageContent(std::string("storage.ftz"));
    const std::vector<double> read = SectionValues(*sr, storage);
    ASSERT_EQ(read.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        ASSERT_EQ(std::memcmp(&read[k], &kept[k], sizeof(double)), 0) << k << ": " << read[k] << " " << kept[k];
}

}  // namespace
