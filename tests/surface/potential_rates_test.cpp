// The temperature methods against values worked out by hand from their
// published forms.
#include <gtest/gtest.h>

#include "surface/potential_rates.h"

namespace {

TEST(PotentialRates, SaturationVapourPressureMatchesTheFaoTable) {
    // FAO-56, Annex 2, Table 2.3: e°(T) in kPa.
    const struct {
        double t, kpa;
    } cases[] = {{10.0, 1.228}, {20.0, 2.338}, {30.0, 4.243}};
    for (const auto& c : cases) EXPECT_NEAR(fq::SaturationVapourPressure(c.t), 10.0 * c.kpa, 0.006) << c.t;
}

TEST(PotentialRates, HamonFromItsPublishedForm) {
    // Hamon (1961): PET = 0.1651 PEC Ld rho_sat with Ld the daylight in
    // units of 12 h and rho_sat = 216.7 e_s / (T + 273.3) g/m^3.
    // 20 deg C: e_s 23.380 hPa, rho_sat 17.274 g/m^3.
    const struct {
        fq::hamon_input in;
        double mm;
    } cases[] = {
        {{1.0, 0.5, 20.0}, 0.1651 * 1.0 * 17.2741},          // 2.852 mm/day
        {{1.2, 0.4, 5.0}, 0.1651 * 1.2 * 0.8 * 6.79194},    // 5 deg C: e_s 8.7226, rho 6.7919
        {{1.0, 0.0, 20.0}, 0.0},                            // no daylight
    };
    for (const auto& c : cases) EXPECT_NEAR(fq::HamonRate(c.in), c.mm, 2e-4) << c.in.temperature;
}

TEST(PotentialRates, HamonFactorAroundTheMonth) {
    // March with February 1, March 2, April 4 (31 days).
    float pec[14] = {};
    pec[2] = 1.0f;
    pec[3] = 2.0f;
    pec[4] = 4.0f;
    EXPECT_NEAR(fq::MonthlyFactorOfDay(pec, 15, 3, 31), 1.0 / 30.0 + 2.0 * 29.0 / 30.0, 1e-9);  // close to March
    EXPECT_DOUBLE_EQ(fq::MonthlyFactorOfDay(pec, 16, 3, 31), 2.0);
    EXPECT_DOUBLE_EQ(fq::MonthlyFactorOfDay(pec, 31, 3, 31), 3.0);  // half-way to April
    EXPECT_NEAR(fq::MonthlyFactorOfDay(pec, 1, 3, 31), 1.0 + 15.0 / 30.0, 1e-9);
}

TEST(PotentialRates, WendlingFromItsPublishedForm) {
    // Wendling: ETP = (RG (1.1 - albedo) + 93 fk) (T + 22) / (150 (T + 123)),
    // RG in J/cm^2 (5000 Wh/m^2 = 1800 J/cm^2).
    EXPECT_NEAR(fq::WendlingRate({5000.0, 0.2, 1.0, 15.0}), (1800.0 * 0.9 + 93.0) * 37.0 / (150.0 * 138.0), 1e-12);
    // Polar night: the coast term alone, 93 * 12 / (113 * 150) = 0.06584.
    EXPECT_NEAR(fq::WendlingRate({0.0, 0.2, 1.0, -10.0}), 0.065841, 1e-6);
}

TEST(PotentialRates, HaudeFromItsPublishedForm) {
    // Haude: ETP = fh (e_s(T14) - e(T14)), at most 7 mm/day; Magnus form
    // 6.11 exp(17.62 T / (243.12 + T)) over water, 6.11 exp(22.46 T / (272.46 + T)) over ice.
    const struct {
        const char* name;
        fq::haude_input in;
        double mm;
    } cases[] = {
        {"20 deg C, rH 0.5", {0.25, 20.0, true, 0.5, 0.0}, 0.25 * 23.3183 * 0.5},
        {"-5 deg C over ice, rH 0.6", {0.3, -5.0, true, 0.6, 0.0}, 0.3 * 4.01505 * 0.4},
        {"30 deg C, rH 0: 12.7 capped", {0.3, 30.0, true, 0.0, 0.0}, 7.0},
        {"vapour pressure 10 at 20 deg C", {0.25, 20.0, false, 0.0, 10.0}, 0.25 * (23.3183 - 10.0)},
        {"vapour pressure above saturation", {0.25, 20.0, false, 0.0, 30.0}, 0.0},
        {"negative vapour pressure counts as dry air", {0.25, 20.0, false, 0.0, -1.0}, 0.25 * 23.3183},
    };
    for (const auto& c : cases) EXPECT_NEAR(fq::HaudeRate(c.in), c.mm, 5e-5) << c.name;
}

TEST(PotentialRates, StepsLongerThanADayTakeTheDailyRateForEachDay) {
    EXPECT_DOUBLE_EQ(fq::RateOfStep(2.5, 1440.0), 2.5);
    EXPECT_DOUBLE_EQ(fq::RateOfStep(2.5, 2880.0), 5.0);
    EXPECT_DOUBLE_EQ(fq::RateOfStep(2.5, 10080.0), 17.5);
    EXPECT_DOUBLE_EQ(fq::RateOfStep(-0.3, 1440.0), 0.0);
    // Haude's limit holds per day.
    EXPECT_DOUBLE_EQ(fq::RateOfStep(fq::HaudeRate({0.3, 30.0, true, 0.0, 0.0}), 4320.0), 21.0);
}

}  // namespace
