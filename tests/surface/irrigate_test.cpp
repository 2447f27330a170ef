// The irrigation model over the 3 x 3 submodel grid: subbasin 1 in columns
// 1 and 2 (5 cells of 1 km2, cell 1,1 outside), subbasin 2 in column 3
// (3 cells), 1 flowing into 2. Type 1 irrigates 24 mm on 1 May from surface
// water (subbasin 1), type 2 20 mm on 1 May from groundwater (subbasin 2,
// 2 mm pumpable). Precipitation 10 mm, 360-minute steps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/irrigation_type_class.h"
#include "control/soil_class.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "support/run_program.h"
#include "support/submodel_context.h"
#include "support/thrown_code.h"
#include "surface/irrigate.h"

namespace {

struct IrrigationFixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<fqtest::submodel_model> model;
    std::unique_ptr<irrigationclass> irr;
    std::vector<irrigation_type_class> types = std::vector<irrigation_type_class>(3);
    float** precipitation = nullptr;
    float** codes = nullptr;
    float** amounts = nullptr;
    // The routing's arrays: row 0 water, row 1 a tracer's concentration.
    std::vector<float> river = {0.0f, 100.0f, 100.0f}, river_conc = {0.0f, 4.0f, 4.0f};
    std::vector<float> reservoir = {0.0f, 0.0f, 0.0f}, reservoir_conc = {0.0f, 0.0f, 0.0f};
    float* river_rows[2] = {river.data(), river_conc.data()};
    float* reservoir_rows[2] = {reservoir.data(), reservoir_conc.data()};
    std::vector<int> order = {0, 1, 0, 0, 0}, element = {0, 0, 1}, downstream = {0, 2, 0};
    routing_target target{order.data(), element.data(), downstream.data()};
    std::vector<float> share = {8.0f, 5.0f / 8.0f, 3.0f / 8.0f}, factor = {1.0f, 1.0f, 1.0f};
    abfrel area{share.data(), factor.data()};

    IrrigationFixture() {
        std::filesystem::current_path(dir.path());
        model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
        model->zones[0].rel = 8.0;
        model->zones[1].rel = 5.0 / 8.0;
        model->zones[2].rel = 3.0 / 8.0;
        types[0].code = 2;
        for (int k = 1; k <= 2; ++k) {
            irrigation_type_class& t = types[static_cast<std::size_t>(k)];
            t.code = k;
            t.method = 1;
            t.origin = 3 - k;  // 1 from surface water, 2 from groundwater
            t.AddDate(5, 1, k == 1 ? 24.0 : 20.0);
            t.tabcnt = 1;
        }
        precipitation = Grid("precipitation", 10.0f);
        codes = Grid("irrigation_codes", 1.0f);
        for (int r = 1; r <= 3; ++r) codes[r][3] = 2.0f;
        Grid("Max_Pumping", 2.0f);
        amounts = Grid("irrigation_amounts", 0.0f);
        Grid("SB_1_grid", 0.5f);
        Grid("SBLOW_grid", 0.22f);
        Grid("SBHIGH_grid", 0.25f);
        Grid("root_depth1", 0.8f);
    }
    ~IrrigationFixture() override {
        Drop();
        model.reset();
        std::filesystem::current_path(before);
    }
    void Drop() {
        if (irr) {
            irr->ReleaseTracers();
            irr->Release();
        }
        irr.reset();
    }
    float** Grid(const std::string& label, float value) { return model->AddGrid(label, value); }

    // Builds, and wires the routing's arrays unless told not to.
    int Build(const std::string& codes_line = "gw.sta 2001\now.sta 2001\n", int dt = 360, bool wire = true) {
        Drop();
        dir.Write("run.$$$", "[irrigation]\n1 on\n" + std::to_string(dt) + " minutes\n" + codes_line);
        int status = -1;
        irr = std::make_unique<irrigationclass>(status, os, nullptr, 100, "irrigation", model->ctx, types.data());
        if (status == 0 && wire) {
            irr->SetMaxirrig(river_rows, reservoir_rows);
            irr->SetRoutingTarget(&target);
            irr->SetAbfrel(&area);
        }
        return status;
    }
    double Demand(int z) const {
        const zone_record& r = irr->GetSurfaceWaterDemand()[z];
        return r.sx / r.RelCellSum;
    }
    static double Mean(const irrigation_series& s, int z) { return s.zones[z].sx / s.zones[z].RelCellSum; }
};

TEST_F(IrrigationFixture, ScheduleGives6mmInEveryStepOf1MayAndPumpingLimitsGroundwater) {
    ASSERT_EQ(Build(), 0) << os.str();
    for (long hour : {6, 12, 18, 24}) {
        SCOPED_TRACE(hour);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) precipitation[r][c] = 10.0f;
        river[1] = river[2] = 100.0f;  // as the routing leaves it
        irr->Step(hour, 1, 5, 2000);
        EXPECT_FLOAT_EQ(amounts[2][1], 6.0f);
        EXPECT_FLOAT_EQ(precipitation[2][1], 16.0f);
        EXPECT_FLOAT_EQ(amounts[2][3], 2.0f);  // 5 mm asked, 2 mm pumpable
        EXPECT_FLOAT_EQ(precipitation[2][3], 12.0f);
        EXPECT_NEAR(Demand(1), 6.0, 1e-9);
        EXPECT_EQ(Demand(2), 0.0);  // groundwater is no surface-water demand
        EXPECT_NEAR(Mean(irr->groundwater, 2), 2.0, 1e-9);
        EXPECT_NEAR(Mean(irr->surface, 1), 6.0, 1e-9);
    }
    irr->Step(6, 2, 5, 2000);
    EXPECT_EQ(amounts[2][1], 0.0f);
    EXPECT_EQ(amounts[2][3], 0.0f);
    EXPECT_FLOAT_EQ(precipitation[2][1], 16.0f);  // nothing added on 2 May
    irr->FlushStatistics();
    EXPECT_NE(dir.Read("gw.sta").find("irrigation water amount from groundwater [mm]"), std::string::npos);
}

TEST_F(IrrigationFixture, EnoughWaterLeavesTheStepUnlimitedAndHandsTheReservoirShareOn) {
    reservoir = {0.0f, 10.0f, 10.0f};
    ASSERT_EQ(Build(), 0) << os.str();
    irr->Step(6, 1, 5, 2000);
    EXPECT_FALSE(irr->supply.limited);
    EXPECT_FLOAT_EQ(amounts[2][1], 6.0f);
    EXPECT_FLOAT_EQ(reservoir[1], 6.0f);  // the reservoir water used
    EXPECT_FLOAT_EQ(reservoir[2], 0.0f);
    EXPECT_FLOAT_EQ(river[1], 1.0f);
}

TEST_F(IrrigationFixture, ReservoirWaterIsCountedOverItsTgsCatchment) {
    // Subbasin 2 as the TG of the whole basin (8 km2, its own 3 km2): 3 mm
    // over the catchment are 8 mm over the subbasin, enough for its 6 mm.
    codes[1][3] = codes[2][3] = codes[3][3] = 1.0f;
    share[2] = 1.0f;
    reservoir = {0.0f, 0.0f, 3.0f};
    ASSERT_EQ(Build(), 0) << os.str();
    irr->Step(6, 1, 5, 2000);
    EXPECT_NEAR(irr->supply.reservoir_share[2], 6.0, 1e-6);
    EXPECT_FLOAT_EQ(amounts[2][3], 6.0f);
    // The routing takes 6 mm over 3 km2 out of the reservoir: 2.25 mm over 8 km2.
    EXPECT_NEAR(reservoir[2], 6.0f * 3.0f / 8.0f, 1e-6);
}

TEST_F(IrrigationFixture, ALimitedStepScalesOnlyTheSurfaceFedCellsAndTheTable) {
    river = {0.0f, 1.5f, 100.0f};  // subbasin 1 asks 6 mm, its river gives 1.5
    ASSERT_EQ(Build(), 0) << os.str();
    irr->Step(6, 1, 5, 2000);
    EXPECT_TRUE(irr->supply.limited);
    EXPECT_FLOAT_EQ(amounts[2][1], 1.5f);
    EXPECT_FLOAT_EQ(precipitation[2][1], 11.5f);
    EXPECT_FLOAT_EQ(amounts[2][3], 2.0f);  // groundwater-fed: unchanged
    // The routing withdraws what the cells received: 1.5 mm over subbasin 1.
    EXPECT_NEAR(Demand(1), 1.5, 1e-6);
    EXPECT_NEAR(Mean(irr->surface, 1), 1.5, 1e-6);
    EXPECT_FLOAT_EQ(river[1], 0.25f);
}

TEST_F(IrrigationFixture, SurfaceStatisticOffWithdrawsTheSameWater) {
    river = {0.0f, 1.5f, 100.0f};
    ASSERT_EQ(Build("gw.sta 2004\now.sta 2004\n"), 0) << os.str();
    irr->Step(6, 1, 5, 2000);
    river[1] = 1.5f;
    irr->Step(12, 1, 5, 2000);  // a statistic that sums over steps leaves the table alone
    const double on = Demand(1);
    const float on_amount = amounts[2][1];
    ASSERT_EQ(Build("gw.sta 0\now.sta 0\n"), 0) << os.str();
    river[1] = 1.5f;
    irr->Step(6, 1, 5, 2000);
    EXPECT_EQ(amounts[2][1], on_amount);
    EXPECT_DOUBLE_EQ(Demand(1), on);
    for (int z = 0; z <= 2; ++z) {
        const zone_record& r = irr->GetSurfaceWaterDemand()[z];
        EXPECT_FALSE(std::isnan(r.sx));
        EXPECT_FALSE(std::isnan(river[static_cast<std::size_t>(z)]));
    }
    EXPECT_NEAR(on, 1.5, 1e-6);
}

TEST_F(IrrigationFixture, CellsWithoutTypeOrSubbasinGetNothing) {
    codes[2][1] = 0.0f;  // no irrigation
    codes[3][2] = 7.0f;  // beyond the table
    model->zone_grid[3][1] = 0.0f;  // no subbasin
    ASSERT_EQ(Build(), 0) << os.str();
    EXPECT_NE(os.str().find("row 3, column 1 of the zone grid holds 0, which is no subbasin"), std::string::npos)
        << os.str();
    EXPECT_NE(os.str().find("irrigation_codes row 3, column 2 holds 7"), std::string::npos) << os.str();
    irr->Step(6, 1, 5, 2000);
    for (auto [r, c] : {std::pair{2, 1}, {3, 2}, {3, 1}}) {
        SCOPED_TRACE(testing::Message() << r << "," << c);
        EXPECT_EQ(amounts[r][c], 0.0f);
        EXPECT_EQ(precipitation[r][c], 10.0f);
    }
    EXPECT_FLOAT_EQ(amounts[2][2], 6.0f);
    // Two of subbasin 1's four cells take 6 mm: its mean is 3.
    EXPECT_NEAR(Demand(1), 3.0, 1e-9);
    EXPECT_NEAR(Mean(irr->surface, 1), 3.0, 1e-9);
}

TEST_F(IrrigationFixture, SoilMoistureRuleInWaterContents) {
    types[1].method = 3;
    std::vector<soil_class> soils(2);
    soils[0].code = 1;
    soils[0].layer_count = 1;
    soils[1].theta_sat = {0.4, 0.4};  // SB_1 0.5 of it is 0.20, 0.05 below SBHIGH
    model->ctx.soil_table = soils.data();
    EXPECT_EQ(Build("gw.sta 0\now.sta 0\n", 1440), 33);  // needs the soil types
    EXPECT_NE(os.str().find("soil_types"), std::string::npos) << os.str();
    Grid("soil_types", 1.0f);
    ASSERT_EQ(Build("gw.sta 0\now.sta 0\n", 1440), 0) << os.str();
    irr->Step(24, 3, 5, 2000);
    EXPECT_NEAR(amounts[2][1], 40.0f, 1e-4);
    Drop();
}

TEST_F(IrrigationFixture, EveryLookedUpGridIsRequired) {
    for (const char* label : {"precipitation", "irrigation_codes", "Max_Pumping", "irrigation_amounts", "SB_1_grid",
                              "SBLOW_grid", "SBHIGH_grid", "root_depth1"}) {
        SCOPED_TRACE(label);
        for (int k = 2; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == label) model->table[k].label = "hidden";
        os.str("");
        EXPECT_EQ(Build(), 33);
        EXPECT_NE(os.str().find(label), std::string::npos) << os.str();
        for (int k = 2; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == "hidden") model->table[k].label = label;
    }
}

// One tracer: 2 units in the precipitation, 4 in the river, 8 in the soil.
struct IrrigationTracerFixture : IrrigationFixture {
    std::vector<tracer_info> tracers = std::vector<tracer_info>(2);
    float** input = nullptr;

    int BuildWithTracer(bool link = true) {
        tracers[1].name = "con";
        tracers[1].half_time = fq::kNoHalfTime;
        input = Grid("concflux_tracer_1_input", 2.0f);
        if (link) Grid("concstor_tracer_1_unsatzon_model", 8.0f);
        if (const int s = Build(); s != 0) return s;
        int status = -1;
        irr->SetupTracers(status, 1, tracers.data(), nullptr, 100);
        if (status != 0) return status;
        return fqtest::ThrownCode([&] { irr->LinkTracerStorage(); }).value_or(0);
    }
    float** Out() const { return irr->tracer_records[1].flux_grid; }
};

TEST_F(IrrigationTracerFixture, IrrigatedWaterCarriesTheConcentrationOfItsOrigin) {
    codes[3][1] = 0.0f;
    model->zone_grid[3][2] = 0.0f;  // no subbasin, but its input passes on
    precipitation[2][2] = 0.0f;
    codes[2][2] = 0.0f;              // dry and not irrigated
    ASSERT_EQ(BuildWithTracer(), 0) << os.str();
    irr->Step(6, 1, 5, 2000);
    EXPECT_NEAR(Out()[2][1], (10.0 * 2.0 + 6.0 * 4.0) / 16.0, 1e-5);  // river water
    EXPECT_NEAR(Out()[2][3], (10.0 * 2.0 + 2.0 * 8.0) / 12.0, 1e-5);  // pumped from the soil
    EXPECT_FLOAT_EQ(Out()[3][1], 2.0f);
    EXPECT_FLOAT_EQ(Out()[3][2], 2.0f);
    EXPECT_FLOAT_EQ(Out()[2][2], 0.0f);
    EXPECT_FLOAT_EQ(precipitation[3][2], 10.0f);
}

TEST_F(IrrigationTracerFixture, TheSoilStorageIsRequired) {
    EXPECT_EQ(BuildWithTracer(false), 33);
    EXPECT_NE(os.str().find("concstor_tracer_1_unsatzon_model"), std::string::npos) << os.str();
}

}  // namespace
