#include "soil/river_exchange.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "column_fixture.h"
#include "control/landuse_class.h"
#include "framework/riverflow_table.h"
#include "soil_fixture.h"
#include "support/thrown_code.h"

namespace {

using fqtest::column_fixture;

// Six layers of 0.25 m under a river 5 m wide whose bed lies 0.6 m deep (in
// layer 3), one sub-step of an hour, cells of 100 m.
struct river_column {
    column_fixture f{6, 0.25};
    fq::column_settings set;
    riverflow_record reach;
    river_column(float table_depth, int interaction) {
        set.groundwater_model = true;
        set.surface_water_interaction = interaction;
        set.cellsize = 100.0;
        f.Theta({0.3, 0.3, 0.3, 0.45, 0.45, 0.45});
        f.c.groundwater_level = 4.0f;
        f.c.groundwater_distance = -table_depth;
        f.c.substeps = 1;
        f.c.river.depth = 0.6;
        f.c.river.width = 5.0;
        f.c.river.kolmation = 1e-5;
        f.c.river.record = &reach;
        for (int k = 1; k <= 6; ++k) f.c.h[k] = 500.0 - table_depth;
        reach.flowm3s = 10.0;
        reach.speed = 0.5;  // 4 m water depth: the river stands above the surface
    }
};

TEST(RiverExchange, ExfiltrationAboveTheBedReinfiltrationAtOrBelowIt) {
    const struct {
        const char* name;
        float table_depth;
        int interaction;
        bool link;
        int lake_flag;
        bool lake_cell;
        double pond;
        bool exfiltrates, reinfiltrates;
    } cases[] = {
        {"table above the bed", 0.5f, 2, true, 0, false, 0.0, true, false},
        {"table above the bed, exfiltration only", 0.5f, 1, true, 0, false, 0.0, true, false},
        {"table at the bed", 0.6f, 2, true, 0, false, 0.0, false, true},
        {"table below the bed", 0.8f, 2, true, 0, false, 0.0, false, true},
        {"table below the bed, exfiltration only", 0.8f, 1, true, 0, false, 0.0, false, false},
        {"table below the bed, no river link", 0.8f, 2, false, 0, false, 0.0, false, false},
        {"a ponded lake cell", 0.5f, 2, true, 1, true, 1.0, false, false},
        {"a lake cell with a thin pond", 0.5f, 2, true, 1, true, 0.5, true, false},
        {"lake flag 2: no cell exchanges", 0.8f, 2, true, 2, false, 0.0, false, false},
    };
    for (const auto& k : cases) {
        river_column r(k.table_depth, k.interaction);
        if (!k.link) r.f.c.river.record = nullptr;
        r.set.lake_flag = k.lake_flag;
        r.f.c.lake_cell = k.lake_cell;
        r.f.c.pond = k.pond;
        fq::RiverExchange(r.f.c, r.f.s, r.set);
        EXPECT_EQ(r.f.c.exfiltration_rate > 0.0, k.exfiltrates) << k.name;
        EXPECT_EQ(r.f.c.river_infiltration_rate > 0.0, k.reinfiltrates) << k.name;
        double ex = 0.0, ri = 0.0;
        for (int l = 1; l <= 6; ++l) {
            ex += r.f.c.exfiltration_per_layer[l];
            ri += r.f.c.river_inflow_per_layer[l];
        }
        EXPECT_NEAR(ex, r.f.c.exfiltration_rate, 1e-18) << k.name;
        EXPECT_NEAR(ri, r.f.c.river_infiltration_rate, 1e-18) << k.name;
        // What the cell took is held in the reach, as a mean over the step.
        EXPECT_NEAR(r.reach.river_infiltration, r.f.c.river_infiltration_rate * 1e4, 1e-15) << k.name;
    }
}

TEST(RiverExchange, ExfiltrationFollowsTheLeakageOfTheBed) {
    river_column r(0.5f, 1);
    fq::RiverExchange(r.f.c, r.f.s, r.set);
    // kolmation (w - e) b / cellsize = 1e-5 * 0.1 * 5 / 100, all of it from
    // the groundwater layer's water above field capacity.
    EXPECT_NEAR(r.f.c.exfiltration_rate, 5e-8, 1e-18);
    EXPECT_NEAR(r.f.c.exfiltration_per_layer[3], 5e-8, 1e-18);
}

TEST(RiverExchange, ACellNeverTakesMoreThanTheReachCarries) {
    // Two cells of the same reach: the second gets what the first left.
    river_column a(0.8f, 2), b(0.8f, 2);
    b.f.c.river.record = &a.reach;
    a.reach.flowm3s = 1e-4;
    fq::RiverExchange(a.f.c, a.f.s, a.set);
    const double first = a.reach.river_infiltration;
    EXPECT_GT(first, 0.0);
    for (int iteration = 0; iteration < 3; ++iteration) fq::RiverExchange(b.f.c, b.f.s, b.set);
    EXPECT_NEAR(a.reach.river_infiltration, 1e-4, 1e-18);
    EXPECT_NEAR(b.f.c.river_infiltration_rate * 1e4, 1e-4 - first, 1e-15);
    // Every iteration counts the cell's own share as free again.
    EXPECT_NEAR(fq::TakeFromReach(a.reach, 2e-4, first), first, 1e-18);
    EXPECT_NEAR(fq::TakeFromReach(a.reach, 0.0, first), 0.0, 1e-18);
    EXPECT_NEAR(a.reach.river_infiltration, 1e-4 - first, 1e-18);
}

TEST(RiverExchange, ManyThreadsOnOneReachNeverTakeMoreThanItCarries) {
    riverflow_record reach;
    reach.flowm3s = 1.0;
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(8);
#pragma omp parallel for
    for (int cell = 0; cell < 4000; ++cell) {
        double held = 0.0;
        for (int iteration = 0; iteration < 20; ++iteration) held = fq::TakeFromReach(reach, 1e-3 * (1 + iteration % 3), held);
    }
    omp_set_num_threads(threads_before);
    EXPECT_LE(reach.river_infiltration, 1.0);
    EXPECT_NEAR(reach.river_infiltration, 1.0, 1e-12);
}

// The soil model over the 3 x 3 grid with the groundwater model on: every
// cell lies at a river of subbasin 1, its table 1 m down, below the bed.
struct SoilRiverStep : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    float** links = nullptr;
    float** Of(const std::string& label) { return model->table[soil->FindGridIndex(label)].grid; }
    SoilRiverStep() {
        model->ctx.landuse_table = landuse.data();
        soils[1].maxratio = 1000.0;
        Grid("river_depth", 0.6f);
        Grid("river_width", 5.0f);
        Grid("kolmation", 1e-6f);
        Grid("aquifer_thickness_1", 10.0f);
        Grid("gw_storage_coeff_1", 0.1f);
        links = Grid("river_links", 1.0f);
    }
    void Start(const std::string& methode, double flow) {
        fqtest::soil_section_text s;
        s.surface_water_interaction = "2";
        s.ini_gw_level = "1";
        s.methode = methode;
        ASSERT_EQ(Build(s), 0) << os.str();
        soil->groundwater_switch = 1;
        int status = -1;
        soil->SetupTracers(status, 0, nullptr, nullptr, 100);
        ASSERT_EQ(status, 0) << os.str();
        riverflow_record& r = soil->GetRiverflowTable()[1];
        r.flowm3s = flow;
        r.speed = 0.5;
    }
    double Gained() {  // m3 over the step
        double mm = 0.0;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (r + c > 2) mm += Of("_river_infiltration_")[r][c];
        return mm / 1000.0 * soil->cellsize * soil->cellsize;
    }
};

TEST_F(SoilRiverStep, TheReachLosesPerStepWhatTheColumnsGain) {
    // Methode 3 on a fast soil runs many sub-steps: the reach counts each
    // sub-step's share of the step, not its full rate.
    for (const char* methode : {"2", "3"}) {
        soils[1].ksat.assign(5, methode[0] == '3' ? 1e-3 : 1e-5);
        Start(methode, 100.0);
        // Rain makes the sub-step follow the saturated conductivity.
        for (int c = 1; c <= 3; ++c) Of("precipitation")[2][c] = 1.0f;
        soil->StepRows();
        const double reach = soil->GetRiverflowTable()[1].river_infiltration * 3600.0;  // m3
        EXPECT_GT(Gained(), 0.0) << methode;
        EXPECT_NEAR(reach, Gained(), 1e-6 * Gained()) << methode;
        if (methode[0] == '3') {
            EXPECT_GT(Of("number_of_substeps")[2][2], 1.0f);
        }
    }
}

TEST_F(SoilRiverStep, TotalsAgreeOnAnyNumberOfThreadsUnlessTheReachRunsDry) {
    const int threads_before = omp_get_max_threads();
    for (const double flow : {100.0, 1e-6}) {
        double first = 0.0;
        for (const int threads : {1, 3}) {
            Start("2", flow);
            omp_set_num_threads(threads);
            soil->StepRows();
            omp_set_num_threads(threads_before);
            const double taken = soil->GetRiverflowTable()[1].river_infiltration;
            EXPECT_LE(taken, flow) << threads;
            EXPECT_NEAR(taken * 3600.0, Gained(), 1e-6 * Gained()) << threads;
            if (threads == 1) first = taken;
            else if (flow > 1.0) EXPECT_NEAR(taken, first, 1e-12 * first);
            else EXPECT_NEAR(taken, flow, 1e-15);  // a dry reach gives all it has
        }
    }
}

TEST_F(SoilRiverStep, ARiverLinkNamingNoSubbasinEndsTheStepWith199) {
    Start("2", 100.0);
    links[2][3] = 9.0f;  // changed after the set-up checked it
    os.str("");
    EXPECT_THROWS_CODE(soil->StepRows(), 199);
    EXPECT_NE(os.str().find("There is a river link \"9\" from the river link grid\nwhich is not valid for the "
                            "current routing structure"),
              std::string::npos)
        << os.str();
}

}  // namespace
