/*
 * Works the sealing of tilled soil by rain through its formulas one at a time, then through the
 * whole cell step. Rain intensity gives energy per millimetre, grain sizes give the final capacity
 * and the disposition factor, and the tillage list gives the days since tillage. StepSiltingUpCell
 * joins these: the energy gathered in siltingup_cell_state lowers the capacity, and water above it
 * becomes direct runoff. The state carries pause and energy between steps, so a sequence must pass
 * the same object on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control/landuse_class.h"
#include "lateral/days_since_tillage.h"
#include "lateral/grain_size.h"
#include "lateral/infiltration_capacity.h"
#include "lateral/kinetic_energy.h"
#include "lateral/siltingup_cell.h"

namespace {

// The relation is 11.89 + 8.73 log10(intensity), so 10 mm/h gives 11.89 + 8.73 = 20.62. At 76.2 it
// would give about 28.32 while the model switches to 28.33; the cases 76.19 and 76.2 pin the side
// on which that small jump falls.
TEST(KineticEnergy, LogarithmicBetweenThePauseAndTheMaximumIntensity) {
    struct Case {
        double intensity, energy;
    };
    const Case cases[] = {
        {0.0, 0.0},       {0.05, 0.0},  // a pause carries no energy
        {0.0501, 11.89 + 8.73 * std::log10(0.0501)},
        {1.0, 11.89},     {10.0, 20.62}, {76.19, 11.89 + 8.73 * std::log10(76.19)},
        {76.2, 28.33},    {250.0, 28.33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        EXPECT_NEAR(fq::KineticEnergyPerMm(c.intensity), c.energy, 1e-9);
    }
    // Just above the pause the relation gives about half a joule; the
    // model keeps it (it switches to 0 at the pause only).
    EXPECT_NEAR(fq::KineticEnergyPerMm(0.0501), 0.5396, 1e-4);
}

// Fractions come in the order sand, silt, clay and four stone classes. The diameter is the
// exponential of the weighted log diameters, hence the halved exponents for each pair of limits.
// The loam gives 354.97^0.4 * 11.22^0.4 * 0.283^0.2, about 21.40.
TEST(GrainSize, EveryClassOnItsOwnHasTheGeometricMeanOfItsLimits) {
    const fq::grain_size_constants k = fq::GrainSizeClassConstants();
    struct Case {
        const char* what;
        double fractions[7];
        double diameter;  // micrometres
    };
    const Case cases[] = {
        {"clay", {0, 0, 1, 0, 0, 0, 0}, std::sqrt(0.04 * 2.0)},
        {"stones1", {0, 0, 0, 1, 0, 0, 0}, std::sqrt(2000.0 * 6300.0)},
        {"stones4", {0, 0, 0, 0, 0, 0, 1}, std::sqrt(63000.0 * 200000.0)},
        // Sand and silt weigh their subclasses.
        {"sand", {1, 0, 0, 0, 0, 0, 0},
         std::pow(63.0 * 100.0, 0.1336 / 2) * std::pow(100.0 * 200.0, 0.2005 / 2) *
             std::pow(200.0 * 630.0, 0.3318 / 2) * std::pow(630.0 * 2000.0, 0.3341 / 2)},
        {"silt", {0, 1, 0, 0, 0, 0, 0}, 11.22486},
        // A loam: the fractions weigh the classes' log diameters.
        {"loam", {0.4, 0.4, 0.2, 0, 0, 0, 0}, 21.40220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(fq::GeometricMeanDiameter(fq::FractionsOf(c.fractions), k) / c.diameter, 1.0, 1e-6);
    }
    EXPECT_NEAR(fq::GeometricMeanDiameter(fq::FractionsOf(cases[3].fractions), k), 354.97, 0.01);
}

// The 0.4 is passed as a fraction but enters the power law as 40 percent; taken as 0.4 it would
// make the capacity about 19 times larger.
TEST(InfiltrationCapacity, FinalCapacityAndDispositionOfALoam) {
    const double dg = 21.40220;
    EXPECT_NEAR(fq::FinalInfiltrationCapacity(dg, 0.4), 12.2 * std::pow(dg, 0.52) * std::pow(40.0, -0.64), 1e-12);
    EXPECT_NEAR(fq::FinalInfiltrationCapacity(dg, 0.4), 5.66083, 1e-5);
    EXPECT_NEAR(fq::DispositionFactor(dg, 0.4), 0.00248395, 1e-8);
    // A tillage a day ago leaves the factor as it is, older ones lower it.
    EXPECT_DOUBLE_EQ(fq::SiltingUpDisposition(0.002, 1.0), 0.002);
    EXPECT_NEAR(fq::SiltingUpDisposition(0.002, 100.0), 0.002 * std::pow(100.0, -0.19), 1e-15);
}

TEST(InfiltrationCapacity, DecaysFromTheFreshSurfaceTowardTheFinalCapacity) {
    const double fc = 5.0, sdisp = 0.01;
    // Per hour of a 30-minute step: 65 mm/h on a fresh surface, halfway at
    // SDISP EKIN = ln 2, the final capacity after much energy.
    EXPECT_NEAR(fq::StepInfiltrationCapacity(fc, sdisp, 0.0, 30.0), 32.5, 1e-12);
    // The hourly capacity is fc + (65 - fc) exp(-SDISP EKIN). Here that is (65 + 5) / 2 = 35 mm/h,
    // and the second division by 2 gives the 17.5 mm of the half hour.
    EXPECT_NEAR(fq::StepInfiltrationCapacity(fc, sdisp, std::log(2.0) / sdisp, 30.0), (65.0 + fc) / 2 / 2, 1e-12);
    EXPECT_NEAR(fq::StepInfiltrationCapacity(fc, sdisp, 1e6, 30.0), fc / 2, 1e-12);
    // Starts above any capacity so that the first comparison passes. At the last energy, 1900, the
    // excess over fc is still about 3e-7; at far higher energies it would vanish in rounding and
    // the strict comparison would fail.
    double before = 1e9;
    for (double e = 0.0; e < 2000.0; e += 100.0) {
        const double c = fq::StepInfiltrationCapacity(fc, sdisp, e, 60.0);
        EXPECT_LT(c, before);
        EXPECT_GT(c, fc);
        before = c;
    }
}

// The list as the land-use table makes it from a block.
struct Tillage {
    landuse_class landuse;
    int count = 0;
    const int* list = nullptr;
    explicit Tillage(const std::string& block) {
        landuse.ReadSoilTillage(block);
        landuse.GetSoilTillage(count, list);
    }
    double At(int day) const { return fq::DaysSinceTillage(day, count, list); }
};

// The year counts 366 days. Before the first tillage of the list the last one applies: day 1 lies
// 366 - 250 + 1 = 117 days after it. The tillage day itself gives 0.3 and not 0, which the
// negative power of the days in SiltingUpDisposition could not take.
TEST(DaysSinceTillage, WrapsAroundTheYearAndCountsTheTillageDayAsAFraction) {
    const Tillage two("SoilTillage = 120, 250;");
    struct Case {
        int day;
        double days;
    };
    const Case cases[] = {
        {1, 366 - 250 + 1},  // last year's second tillage
        {119, 366 - 250 + 119}, {120, 0.3}, {121, 1},  {249, 129},
        {250, 0.3},             {300, 50},  {366, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_DOUBLE_EQ(two.At(c.day), c.days);
    }
    const Tillage one("SoilTillage = 100;");
    EXPECT_DOUBLE_EQ(one.At(50), 316.0);
    EXPECT_DOUBLE_EQ(one.At(100), 0.3);
    EXPECT_DOUBLE_EQ(one.At(366), 266.0);
    const Tillage none("Albedo = 0.2;");
    EXPECT_EQ(none.count, 0);
    EXPECT_DOUBLE_EQ(none.At(100), 0.0);
}

// A tilled loam under hourly steps.
fq::siltingup_cell_input TilledLoam(double rain, double min_rain_pause = 0.5) {
    fq::siltingup_cell_input in;
    in.water_input = rain;
    in.time_step = 60.0;
    // Final capacity and disposition factor as the grain-size formulas give them for a loam with
    // 40 percent sand.
    in.soil = {5.66083, 0.00248395};
    in.tilled = true;
    in.days_since_tillage = 10.0;
    in.min_rain_pause = min_rain_pause;
    return in;
}

// Holds for steps of 60 minutes, where the depth in mm equals the intensity in mm/h: 10 mm give
// 20.62 * 10 = 206.2.
double StepEnergy(double rain_per_hour, double cover = 0.0) {
    return fq::KineticEnergyPerMm(rain_per_hour) * rain_per_hour * (1.0 - cover);
}

TEST(SiltingUpCell, RainAccumulatesEnergyUntilThePauseReachesParA) {
    fq::siltingup_cell_state st;
    const double para = 0.1;  // 2.4 hours
    fq::StepSiltingUpCell(TilledLoam(10.0, para), st);
    EXPECT_NEAR(st.kinetic_energy, StepEnergy(10.0), 1e-9);
    fq::StepSiltingUpCell(TilledLoam(5.0, para), st);
    const double two_steps = StepEnergy(10.0) + StepEnergy(5.0);
    EXPECT_NEAR(st.kinetic_energy, two_steps, 1e-9);
    EXPECT_DOUBLE_EQ(st.rain_pause, 0.0);
    // 0.05 mm in an hour is a pause: it grows by a 24th of a day a step
    // and keeps the energy while shorter than ParA.
    for (int h = 1; h <= 2; ++h) {
        fq::StepSiltingUpCell(TilledLoam(0.05, para), st);
        EXPECT_NEAR(st.rain_pause, h / 24.0, 1e-12);
        EXPECT_NEAR(st.kinetic_energy, two_steps, 1e-9);
    }
    // The third dry hour brings the pause to 0.125 days, past the 0.1 of ParA: the energy drops to
    // 0 while the pause keeps growing.
    fq::StepSiltingUpCell(TilledLoam(0.0, para), st);
    EXPECT_NEAR(st.rain_pause, 3 / 24.0, 1e-12);
    EXPECT_DOUBLE_EQ(st.kinetic_energy, 0.0);
    // The next rain starts again from its own energy.
    fq::StepSiltingUpCell(TilledLoam(2.0, para), st);
    EXPECT_DOUBLE_EQ(st.rain_pause, 0.0);
    EXPECT_NEAR(st.kinetic_energy, StepEnergy(2.0), 1e-9);
}

// A pause of 0 already reaches a ParA of 0 or less, so the first step's energy is dropped although
// no dry hour lies between: about 89.96 remains instead of 296.16.
TEST(SiltingUpCell, ParAOfZeroOrBelowKeepsOnlyTheStepsEnergy) {
    for (double para : {0.0, -1.0}) {
        SCOPED_TRACE(para);
        fq::siltingup_cell_state st;
        fq::StepSiltingUpCell(TilledLoam(10.0, para), st);
        fq::StepSiltingUpCell(TilledLoam(5.0, para), st);
        EXPECT_NEAR(st.kinetic_energy, StepEnergy(5.0), 1e-9);
    }
}

TEST(SiltingUpCell, CoverShieldsTheSoilUpToFullCover) {
    for (double cover : {0.25, 0.9, 1.0, 1.7}) {
        SCOPED_TRACE(cover);
        fq::siltingup_cell_state st;
        fq::siltingup_cell_input in = TilledLoam(20.0);
        in.cover = cover;
        fq::StepSiltingUpCell(in, st);
        // Cover above 1 counts as full; unclipped, 1.7 would make the factor -0.7 and the energy
        // negative. At 0.25 the energy is 464.96 * 0.75 = 348.72.
        EXPECT_NEAR(st.kinetic_energy, StepEnergy(20.0, std::min(cover, 1.0)), 1e-9);
    }
}

TEST(SiltingUpCell, ALandUseWithoutTillageListPassesAllWaterAndKeepsThePause) {
    fq::siltingup_cell_state st{0.5, 300.0};
    fq::siltingup_cell_input in = TilledLoam(0.0);
    in.tilled = false;
    fq::siltingup_cell_result r = fq::StepSiltingUpCell(in, st);
    EXPECT_NEAR(st.rain_pause, 0.5 + 1 / 24.0, 1e-12);
    in.water_input = 200.0;  // far above any capacity
    r = fq::StepSiltingUpCell(in, st);
    EXPECT_DOUBLE_EQ(st.rain_pause, 0.0);
    EXPECT_DOUBLE_EQ(st.kinetic_energy, 0.0);
    EXPECT_DOUBLE_EQ(r.disposition, 0.0);
    EXPECT_DOUBLE_EQ(r.days_since_tillage, 0.0);
    EXPECT_DOUBLE_EQ(r.direct_runoff, 0.0);
    EXPECT_DOUBLE_EQ(r.water_passed_on, 200.0);
}

// With 10 mm ten days after tillage, the step's own energy of 206.2 lowers the capacity from 65 to
// about 48.3 mm, still above the rain, so nothing runs off. Cases marked -1 must give some runoff,
// checked through balance and capacity.
TEST(SiltingUpCell, WaterAboveTheCapacityRunsOffAndNoneIsLost) {
    struct Case {
        double rain, storage, days_since_tillage, runoff;  // runoff < 0: compare the balance only
    };
    const Case cases[] = {
        {0.0, 0.0, 10.0, 0.0},
        {10.0, 0.0, 10.0, 0.0},  // below the capacity left after its own energy
        {80.0, 0.0, 0.3, -1.0},  {10.0, 70.0, 10.0, -1.0}, {1e-6, 0.0, 10.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rain);
        fq::siltingup_cell_state st;
        fq::siltingup_cell_input in = TilledLoam(c.rain);
        in.surface_storage = c.storage;
        in.days_since_tillage = c.days_since_tillage;
        const fq::siltingup_cell_result r = fq::StepSiltingUpCell(in, st);
        EXPECT_GE(r.direct_runoff, 0.0);
        EXPECT_DOUBLE_EQ(r.water_passed_on + r.direct_runoff, c.rain + c.storage);
        // Reports the whole water of the step before it is split, not what stays behind.
        EXPECT_DOUBLE_EQ(r.surface_storage, c.rain + c.storage);
        if (c.runoff >= 0.0) EXPECT_DOUBLE_EQ(r.direct_runoff, c.runoff);
        else EXPECT_GT(r.direct_runoff, 0.0);
        const double disposition = fq::SiltingUpDisposition(in.soil.disposition_factor, c.days_since_tillage);
        EXPECT_DOUBLE_EQ(r.disposition, disposition);
        // Takes the energy after the step, because rain already seals the surface for its own
        // water.
        const double capacity =
            fq::StepInfiltrationCapacity(in.soil.final_capacity, disposition, st.kinetic_energy, 60.0);
        EXPECT_NEAR(r.water_passed_on, std::min(c.rain + c.storage, capacity), 1e-12);
    }
}

}  // namespace
