#include "surface/irrigation_amount.h"

#include <gtest/gtest.h>

#include "control/irrigation_type_class.h"

namespace {

irrigation_type_class Type(int method, int origin) {
    irrigation_type_class t(1);
    t.method = method;
    t.origin = origin;
    t.AddDate(5, 1, 24.0);  // 24 mm on 1 May
    t.AddDate(5, 1, 99.0);  // a second entry of the same date is not read
    t.AddDate(6, 2, 10.0);
    t.tabcnt = 3;
    return t;
}

TEST(IrrigationSchedule, SpreadsTheDailyAmountOverTheStepsOfItsDay) {
    const irrigation_type_class t = Type(1, 2);
    struct Case {
        long month, day;
        double dt, mm;
    } const cases[] = {
        {5, 1, 360.0, 6.0}, {5, 1, 1440.0, 24.0}, {5, 2, 360.0, 0.0}, {4, 30, 360.0, 0.0}, {6, 2, 60.0, 10.0 / 24.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << " dt " << c.dt);
        EXPECT_DOUBLE_EQ(fq::ScheduledAmount(t, c.month, c.day, c.dt), c.mm);
    }
    irrigation_type_class empty(2);
    EXPECT_EQ(fq::ScheduledAmount(empty, 5, 1, 360.0), 0.0);
}

TEST(IrrigationSoilMoistureRule, FillsTheRootZoneToTheUpperThreshold) {
    // Water contents: 0.25 at the lower threshold, 0.30 at the upper one.
    struct Case {
        const char* what;
        double current, theta, dt, mm;
    } const cases[] = {
        {"dry, no irrigation yet, daily step", 0.0, 0.249, 1440.0, 0.051 * 0.8 * 1000.0},
        {"0.05 below the upper threshold", 0.0, 0.20, 1440.0, 0.10 * 0.8 * 1000.0},
        {"dry, hourly step", 0.0, 0.20, 60.0, 0.10 * 0.8 * 1000.0 / 24.0},
        {"dry, irrigation in progress", 7.0, 0.20, 60.0, 7.0},
        {"at the lower threshold, daily step", 7.0, 0.25, 1440.0, 0.0},
        {"between the thresholds, hourly step", 7.0, 0.27, 60.0, 7.0},
        {"at the upper threshold, hourly step", 7.0, 0.30, 60.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fq::soil_moisture_rule_input in;
        in.current = c.current;
        in.theta = c.theta;
        in.theta_low = 0.25;
        in.theta_high = 0.30;
        in.root_depth = 0.8;
        in.dt = c.dt;
        EXPECT_NEAR(fq::SoilMoistureAmount(in), c.mm, 1e-6);
    }
}

// A type whose psi_dry lies below its psi_wet puts the lower threshold above
// the upper one; a root zone between them is already filled beyond theta_high
// and takes nothing, rather than giving water back, also from surface water,
// where no pumping limit would catch it.
TEST(IrrigationSoilMoistureRule, ThresholdsTheWrongWayRoundNeverTakeWaterOut) {
    const irrigation_type_class rule = Type(3, 2);
    fq::irrigation_cell_input in;
    in.type = &rule;
    in.soil = {0.0, 0.27, 0.30, 0.25, 0.8, 1440.0};
    EXPECT_EQ(fq::SoilMoistureAmount(in.soil), 0.0);
    EXPECT_EQ(fq::CellIrrigationAmount(in), 0.0);
    in.soil.theta = 0.20;  // below both: filled to the upper one as ever
    EXPECT_NEAR(fq::CellIrrigationAmount(in), 0.05 * 0.8 * 1000.0, 1e-9);
}

TEST(IrrigationSoilMoistureRule, ADifferenceOf5PercentOver80cmIs40mmADay) {
    fq::soil_moisture_rule_input in;
    // A relative saturation of 0.5 in a soil of porosity 0.4 holds 0.20.
    in.theta = fq::WaterContentOfSaturation(0.5, 0.4);
    in.theta_low = 0.22;
    in.theta_high = 0.25;
    in.root_depth = 0.8;
    in.dt = 1440.0;
    EXPECT_NEAR(fq::SoilMoistureAmount(in), 40.0, 1e-9);
}

TEST(IrrigationCellAmount, TypeMethodAndOriginDecide) {
    struct Case {
        const char* what;
        int method, origin;
        bool typed;
        double current, pumping, mm;
    } const cases[] = {
        {"no type", 1, 2, false, 3.0, 10.0, 0.0},
        {"method 0", 0, 2, true, 3.0, 10.0, 0.0},
        {"schedule from surface water", 1, 2, true, 3.0, 0.0, 6.0},
        {"phrases from surface water", 2, 2, true, 3.0, 0.0, 6.0},
        {"schedule from groundwater, pumping limits", 1, 1, true, 0.0, 2.0, 2.0},
        {"schedule from groundwater, enough to pump", 1, 1, true, 0.0, 8.0, 6.0},
        {"schedule from groundwater, nothing to pump", 1, 1, true, 0.0, -1.0, 0.0},
        {"unknown method keeps the amount", 4, 2, true, 3.0, 0.0, 3.0},
        {"unknown origin: no source", 1, 3, true, 3.0, 10.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const irrigation_type_class t = Type(c.method, c.origin);
        fq::irrigation_cell_input in;
        in.type = c.typed ? &t : nullptr;
        in.month = 5;
        in.day = 1;
        in.soil.current = c.current;
        in.soil.dt = 360.0;
        in.max_pumping = c.pumping;
        EXPECT_DOUBLE_EQ(fq::CellIrrigationAmount(in), c.mm);
    }
    // The soil-moisture rule through the cell: 5 mm asked, 2 mm pumpable.
    const irrigation_type_class rule = Type(3, 1);
    fq::irrigation_cell_input in;
    in.type = &rule;
    in.soil = {0.0, 0.20, 0.22, 0.25, 0.1, 1440.0};
    in.max_pumping = 2.0;
    EXPECT_NEAR(fq::CellIrrigationAmount(in), 2.0, 1e-12);
    in.max_pumping = 20.0;
    EXPECT_NEAR(fq::CellIrrigationAmount(in), 5.0, 1e-9);
}

}  // namespace
