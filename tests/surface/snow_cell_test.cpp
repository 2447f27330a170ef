// The snow cover of one cell and a glacier cell: split, melt, refreezing,
// holding capacity, indicators, seasonal day numbers and the reservoirs.
#include <gtest/gtest.h>

#include <cmath>

#include "surface/glacier_melt.h"
#include "surface/glacier_reservoirs.h"
#include "surface/snow_cover_indicators.h"
#include "surface/snow_melt.h"

namespace {

// Baseline for the snow tests: one step a day and both thresholds at 0 deg C, so a degree-day melt
// is simply 3 mm per degree. Tests change single fields of the returned copy for their own case.
fq::snow_parameters Daily(int method) {
    fq::snow_parameters p;
    p.method = method;
    p.T0R = 0.0f;
    p.T0 = 0.0f;
    p.CWH = 0.1f;
    p.CRFR = 1.0f;
    p.C0 = 3.0f;
    p.C1 = 2.0f;
    p.C2 = 0.5f;
    p.steps_per_day = 1.0f;
    return p;
}

TEST(SnowCell, TransitionZoneSplitsPrecipitationLinearly) {
    struct Case {
        float t, fraction;
    };
    // The third argument is the half-width of the zone around the threshold. With 2 it runs from
    // -2 to 2 deg C, so -1 deg C gives (2 - (-1)) / 4 = 0.75. Outside the zone the fraction stays
    // at 1 or 0.
    for (const Case& c : {Case{-3.0f, 1.0f}, Case{-2.0f, 1.0f}, Case{-1.0f, 0.75f}, Case{0.0f, 0.5f},
                          Case{2.0f, 0.0f}, Case{5.0f, 0.0f}}) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(fq::SnowFraction(c.t, 0.0f, 2.0f), c.fraction);
    }
    // A zone of no width is a plain switch rather than a division by zero, and the threshold
    // temperature itself still counts as snow.
    EXPECT_FLOAT_EQ(fq::SnowFraction(0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(fq::SnowFraction(0.01f, 0.0f, 0.0f), 0.0f);
}

TEST(SnowCell, DegreeDayMeltLeavesTheCoverWhenItHoldsNoWholeMillimetre) {
    fq::snow_parameters p = Daily(1);
    fq::snow_storage s{20.0f, 0.0f};
    fq::snow_part_input in;
    in.temperature = 4.0f;
    // Partitioning only reports the potential melt, here 3 * (4 - 0) = 12 mm; the snow is taken
    // from the storage by ReleaseWater, so the two calls belong together in this order.
    const fq::snow_part_result part = fq::PartitionAndMelt(p, in, s);
    EXPECT_FLOAT_EQ(part.potential_melt, 12.0f);
    const fq::snow_release r = fq::ReleaseWater(s, part.potential_melt, p.CWH);
    EXPECT_FLOAT_EQ(r.outflow, 12.0f);  // int(8 * 0.1) = 0 mm held
    EXPECT_FLOAT_EQ(r.melt_only, 12.0f);
    EXPECT_FLOAT_EQ(s.solid, 8.0f);
    EXPECT_FLOAT_EQ(s.liquid, 0.0f);

    // The holding capacity is cut to whole millimetres: of 29 mm snow 10 percent is 2.9, so 2 mm
    // stay and 5 - 2 = 3 mm run off.
    fq::snow_storage deep{29.0f, 5.0f};
    const fq::snow_release held = fq::ReleaseWater(deep, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(deep.liquid, 2.0f);  // 2.9 truncated
    EXPECT_FLOAT_EQ(held.outflow, 3.0f);
    EXPECT_FLOAT_EQ(held.melt_only, 0.0f);  // nothing melted: rain through the cover
}

// A warm day melts at most the snow there is: 12 mm of potential melt on
// 5 mm of snow (and 1 mm of water held) release 6 mm and leave nothing.
// On a glacier 3 mm of snow under a potential of 12 mm give 3 mm, and
// the ice melts only once no snow lies on it.
TEST(SnowCell, MeltIsCappedByTheSnowThereIs) {
    fq::snow_storage s{5.0f, 1.0f};
    const fq::snow_release r = fq::ReleaseWater(s, 12.0f, 0.1f);
    EXPECT_FLOAT_EQ(r.melt, 5.0f);
    EXPECT_FLOAT_EQ(r.outflow, 6.0f);
    EXPECT_FLOAT_EQ(r.melt_only, 6.0f);
    EXPECT_EQ(s.solid, 0.0f);
    EXPECT_EQ(s.liquid, 0.0f);

    const fq::glacier_parameters p = [] {
        fq::glacier_parameters g;
        g.method = 1;
        g.DDFsnow = 4.0f;
        g.DDFice = 7.0f;
        g.CWH = 0.1f;
        return g;
    }();
    // The snow present when the step begins decides: although the 3 mm vanish within this step,
    // the ice does not use up the remaining melt energy, nor does it give its own 7 * 3 = 21 mm.
    fq::snow_storage glacier{3.0f, 0.0f};
    fq::glacier_cell_input in;
    in.temperature = 3.0f;  // potential snow melt 12 mm
    const fq::glacier_cell_result g = fq::GlacierCell(p, in, glacier);
    EXPECT_FLOAT_EQ(g.outflow, 3.0f);
    EXPECT_EQ(g.ice, 0.0f);
    EXPECT_EQ(glacier.solid, 0.0f);
}

TEST(SnowCell, MeltNeverDrawsTheLiquidStorageBelowZero) {
    // Rain on snow just above a negative T0 in dry air: the energy balance
    // is negative.
    fq::snow_parameters p = Daily(4);
    // Both thresholds drop to -1 so that -0.5 deg C is still a melting temperature with rain. The
    // vapour term (1 - 6.11) / 0.662, about -7.7 before the wind factor, then outweighs the other
    // terms.
    p.T0 = -1.0f;
    p.T0R = -1.0f;
    fq::snow_storage s{10.0f, 0.0f};
    fq::snow_part_input in;
    in.temperature = -0.5f;
    in.precipitation = 3.0f;
    in.vapour_pressure = 1.0f;
    const fq::snow_part_result part = fq::PartitionAndMelt(p, in, s);
    ASSERT_LT(part.potential_melt, 0.0f);
    const fq::snow_release r = fq::ReleaseWater(s, part.potential_melt, p.CWH);
    EXPECT_FLOAT_EQ(r.melt, 0.0f);
    EXPECT_GE(s.liquid, 0.0f);
    // Water balance: 10 mm of snow and 3 mm of precipitation must be found again in the storages
    // and the outflow, so the negative melt may neither create nor destroy water.
    EXPECT_FLOAT_EQ(s.solid + s.liquid + r.outflow, 13.0f);
}

TEST(SnowCell, MeltMethodsAboveAndRefreezingBelowTheThreshold) {
    const float rmf = 2.0f;
    struct Case {
        const char* what;
        int method;
        float t, p, u;
        float melt;   // potential melt
        float solid;  // after the part, from 10 solid and 4 liquid
    };
    const float w = 2.0f + 0.5f * 2.0f;  // C1 + C2 u
    // Method 3 takes the air over the snow as saturated, so its expected melt needs this pressure,
    // while methods 4 and 5 use the 8 hPa set in the loop.
    const float es = fq::SaturationVapourPressureIce(3.0f);
    // Rain on snow needs more than 2 mm; at exactly 2 mm the radiation melt 2 * 3 = 6 mm applies.
    // With w = 3 the measured case sums to 3.6 + 9 + 8.57 + 0.11, about 21.3 mm. Refreezing at
    // -0.5 deg C is 1 * 2 * 0.5 = 1 mm, which lifts the solid part from 10 to 11.
    const Case cases[] = {
        {"degree-day", 1, 3.0f, 0.0f, 2.0f, 9.0f, 10.0f},
        {"wind", 2, 3.0f, 0.0f, 2.0f, w * 3.0f, 10.0f},
        {"radiation, 2 mm is no rain on snow", 3, 3.0f, 2.0f, 2.0f, rmf * 3.0f, 10.0f},
        {"rain on snow, saturated", 3, 3.0f, 3.0f, 2.0f,
         1.2f * 3.0f + w * 3.0f + w * (es - 6.11f) / 0.662f + 0.0125f * 3.0f * 3.0f, 10.0f},
        {"rain on snow, measured vapour pressure", 4, 3.0f, 3.0f, 2.0f,
         1.2f * 3.0f + w * 3.0f + w * (8.0f - 6.11f) / 0.662f + 0.0125f * 3.0f * 3.0f, 10.0f},
        {"method 5 acts as 4", 5, 3.0f, 3.0f, 2.0f,
         1.2f * 3.0f + w * 3.0f + w * (8.0f - 6.11f) / 0.662f + 0.0125f * 3.0f * 3.0f, 10.0f},
        {"degree-day keeps water liquid in the frost", 1, -2.0f, 0.0f, 0.0f, 0.0f, 10.0f},
        {"wind keeps water liquid in the frost", 2, -2.0f, 0.0f, 0.0f, 0.0f, 10.0f},
        {"radiation refreezes CRFR RMF |T - T0|", 3, -0.5f, 0.0f, 0.0f, 0.0f, 11.0f},
        {"refreezing takes at most the liquid", 4, -2.0f, 0.0f, 0.0f, 0.0f, 14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own storage, because the call adds precipitation to it and moves
        // refrozen water within it.
        fq::snow_storage s{10.0f, 4.0f};
        fq::snow_part_input in;
        in.temperature = c.t;
        in.precipitation = c.p;
        in.wind_speed = c.u;
        in.vapour_pressure = 8.0f;
        in.radiation_melt_factor = rmf;
        // Keep the rain of the case out of the storages' comparison.
        fq::snow_parameters p = Daily(c.method);
        const fq::snow_part_result r = fq::PartitionAndMelt(p, in, s);
        EXPECT_NEAR(r.potential_melt, c.melt, 1e-4f);
        // The solid part has not lost the potential melt yet, so a warm case still shows its 10 mm
        // here. Any snowfall is added through the returned fraction.
        EXPECT_FLOAT_EQ(s.solid, c.solid + r.snow_fraction * c.p);
        EXPECT_FLOAT_EQ(s.solid + s.liquid, 14.0f + c.p);  // refreezing moves water, makes none
    }
}

TEST(SnowCell, RadiationMeltFollowsTheExposureAndThePartWeight) {
    fq::snow_parameters p = Daily(3);
    p.steps_per_day = 2.0f;
    fq::snow_storage s{10.0f, 0.0f};
    fq::snow_part_input in;
    in.temperature = 4.0f;
    in.radiation_melt_factor = 3.0f;
    in.exposure = 0.75f;
    in.weight = 0.4f;
    // Exposure, factor and degrees give 0.75 * 3 * 4 = 9 mm a day; half a day makes 4.5, and the
    // weight of this part of the step leaves 1.8 mm.
    EXPECT_FLOAT_EQ(fq::PartitionAndMelt(p, in, s).potential_melt, 0.75f * 3.0f * 4.0f / 2.0f * 0.4f);
    fq::snow_storage bare;
    EXPECT_FLOAT_EQ(fq::PartitionAndMelt(p, in, bare).potential_melt, 0.0f);  // nothing to melt
}

TEST(SnowCell, OpenWaterTurnsEveryDropIntoRain) {
    fq::snow_parameters p = Daily(1);
    fq::snow_storage s;
    fq::snow_part_input in;
    // Cold enough for pure snow on land, so only the open water flag can explain a fraction of 0.
    in.temperature = -10.0f;
    in.precipitation = 6.0f;
    in.open_water = true;
    EXPECT_FLOAT_EQ(fq::PartitionAndMelt(p, in, s).snow_fraction, 0.0f);
    EXPECT_FLOAT_EQ(s.solid, 0.0f);
    EXPECT_FLOAT_EQ(s.liquid, 6.0f);
}

TEST(SnowCell, SnowDaysAgeAndAlbedo) {
    fq::snow_indicator_input in;
    in.temperature = -1.0f;
    in.precipitation = 0.0f;
    in.fresh_snow_limit = 1.0f;
    in.steps_per_day = 24.0f;
    in.albedo_min = 0.4f;
    in.albedo_max = 0.9f;

    // The limit is strict: 5 mm is not yet a snow day, 5.01 mm is. The age grows by the step's
    // 1/24 day in both cases.
    in.storage = 5.0f;
    fq::snow_indicators r = fq::SnowCoverIndicators(in, 3.0f);
    EXPECT_FLOAT_EQ(r.snow_day, 0.0f);
    EXPECT_FALSE(r.snow_albedo);  // the land use gives the albedo
    EXPECT_FLOAT_EQ(r.snow_age, 3.0f + 1.0f / 24.0f);

    in.storage = 5.01f;
    r = fq::SnowCoverIndicators(in, 3.0f);
    EXPECT_FLOAT_EQ(r.snow_day, 1.0f / 24.0f);
    ASSERT_TRUE(r.snow_albedo);
    // The decay uses the age after this step, not the 3 days passed in: 0.4 + 0.5 * exp(-0.12 *
    // 3.042) is about 0.75. The milder rate below leaves about 0.83.
    EXPECT_FLOAT_EQ(r.albedo, 0.4f + 0.5f * std::exp(-0.12f * r.snow_age));
    in.temperature = 0.5f;
    r = fq::SnowCoverIndicators(in, 3.0f);
    EXPECT_FLOAT_EQ(r.albedo, 0.4f + 0.5f * std::exp(-0.05f * r.snow_age));  // slower above freezing

    // More than the limit of 1 mm falls, and 0.5 deg C still counts as snowfall, so the age
    // returns to 0 and the albedo to its maximum. At 1.5 deg C the same amount no longer resets
    // it.
    in.precipitation = 1.5f;  // fresh snow
    r = fq::SnowCoverIndicators(in, 3.0f);
    EXPECT_FLOAT_EQ(r.snow_age, 0.0f);
    EXPECT_FLOAT_EQ(r.albedo, 0.9f);
    in.temperature = 1.5f;  // rain
    EXPECT_GT(fq::SnowCoverIndicators(in, 3.0f).snow_age, 3.0f);
}

TEST(SnowCell, SeasonalFactorsRunOnTheDayOfTheYear) {
    // Index 0 is a filler so that months count from 1. The day number adds the lengths of the
    // months before: 15 July is 181 + 15 = 196.
    const int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    struct Case {
        long day, month;
        int number;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{31, 1, 31}, Case{1, 2, 32}, Case{1, 3, 60}, Case{15, 7, 196},
                          Case{31, 12, 365}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(fq::SeasonalDayNumber(c.day, c.month, month_days), c.number);
    }
    EXPECT_FLOAT_EQ(fq::SeasonalFactor(3.0f, 1.0f, 80), 3.0f);  // spring equinox: the mean
    // Day 171 lies 91 days after the equinox, just short of a quarter of the year, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(fq::SeasonalFactor(3.0f, 1.0f, 171), 4.0f, 1e-3f);  // June: the maximum
    EXPECT_NEAR(fq::SeasonalFactor(3.0f, 1.0f, 354), 2.0f, 1e-3f);  // December: the minimum
}

// Baseline for the glacier tests. Method 1 melts by the DDF values alone; method 2 uses MF plus a
// radiation factor times the radiation, so both sets can be filled at once.
fq::glacier_parameters GlacierDaily(int method) {
    fq::glacier_parameters p;
    p.method = method;
    p.DDFice = 7.0f;
    p.DDFfirn = 5.0f;
    p.DDFsnow = 4.0f;
    p.MF = 2.0f;
    p.snow_radiation_factor = 0.001f;
    p.ice_radiation_factor = 0.002f;
    p.CWH = 0.1f;
    return p;
}

TEST(GlacierCell, BareIceMeltsAndKeepsItsRainUntilSnowMelts) {
    const fq::glacier_parameters p = GlacierDaily(1);
    fq::snow_storage s;
    fq::glacier_cell_input in;
    in.temperature = 3.0f;
    in.precipitation = 4.0f;
    // The three steps share one storage and depend on their order: the rain kept here is what the
    // last step releases.
    fq::glacier_cell_result r = fq::GlacierCell(p, in, s);
    EXPECT_FLOAT_EQ(r.ice, 21.0f);
    EXPECT_FLOAT_EQ(r.rain, 4.0f);
    EXPECT_FLOAT_EQ(r.outflow, 0.0f);
    EXPECT_FLOAT_EQ(s.liquid, 4.0f);  // stays

    in.temperature = -3.0f;
    in.precipitation = 10.0f;  // snow
    r = fq::GlacierCell(p, in, s);
    EXPECT_FLOAT_EQ(r.ice, 0.0f);
    EXPECT_FLOAT_EQ(s.solid, 10.0f);

    in.temperature = 1.0f;
    in.precipitation = 0.0f;
    // Snow melts 4 * 1 = 4 mm, leaving 6 mm whose capacity int(0.6) is 0, so nothing can be held
    // back.
    r = fq::GlacierCell(p, in, s);
    EXPECT_FLOAT_EQ(r.ice, 0.0f);  // snow lay on it
    EXPECT_FLOAT_EQ(s.solid, 6.0f);
    EXPECT_FLOAT_EQ(r.outflow, 8.0f);  // the 4 mm melt and the 4 mm rain kept since
    EXPECT_FLOAT_EQ(r.melt_only, 8.0f);
}

TEST(GlacierCell, FirnTakesItsSnowWaterAndRadiationDrivesMethodTwo) {
    fq::glacier_parameters p = GlacierDaily(1);
    fq::snow_storage s{10.0f, 0.0f};
    fq::glacier_cell_input in;
    in.surface = fq::kFirn;
    in.temperature = 2.0f;
    fq::glacier_cell_result r = fq::GlacierCell(p, in, s);
    // The snow melt of 4 * 2 = 8 mm is reported as firn melt and not as outflow, so that a sum of
    // both counts it once. Without snow the firn's own factor gives 5 * 2 = 10 mm.
    EXPECT_FLOAT_EQ(r.firn, 8.0f);
    EXPECT_FLOAT_EQ(r.outflow, 0.0f);
    EXPECT_FLOAT_EQ(r.melt_only, 0.0f);

    fq::snow_storage bare;
    r = fq::GlacierCell(p, in, bare);
    EXPECT_FLOAT_EQ(r.firn, 10.0f);

    p = GlacierDaily(2);
    in.radiation = 3000.0f;
    r = fq::GlacierCell(p, in, bare);
    // Firn shares the radiation factor of snow: (2 + 3) * 2 = 10 mm, against (2 + 6) * 2 = 16 mm
    // for ice.
    EXPECT_FLOAT_EQ(r.firn, (2.0f + 0.001f * 3000.0f) * 2.0f);
    in.surface = fq::kIce;
    r = fq::GlacierCell(p, in, bare);
    EXPECT_FLOAT_EQ(r.ice, (2.0f + 0.002f * 3000.0f) * 2.0f);
}

TEST(GlacierReservoirs, RecedeExponentially) {
    fq::glacier_reservoirs q{1.0f, 0.0f, 0.0f};
    // With no input and a constant equal to the step, the ice reservoir falls to exp(-1) of its
    // value. The return value sums the reservoirs after the step.
    const float total = fq::StepGlacierReservoirs(q, {}, {1.0f, 1.0f, 1.0f});
    EXPECT_NEAR(q.ice, 0.368f, 5e-4f);
    EXPECT_FLOAT_EQ(total, q.ice);
    // A constant input is the steady state.
    fq::glacier_reservoirs steady{2.0f, 3.0f, 4.0f};
    // Outflow equal to inflow stays put whatever the constant, so three different ones still give
    // 2 + 3 + 4 = 9.
    EXPECT_FLOAT_EQ(fq::StepGlacierReservoirs(steady, {2.0, 3.0, 4.0}, {5.0f, 10.0f, 20.0f}), 9.0f);
}

}  // namespace
