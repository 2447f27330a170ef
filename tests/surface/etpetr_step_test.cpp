// The evapotranspiration model's time steps on the 3 x 3 grid: potential
// rates by Hamon, Wendling and Haude, snow evaporation and the real
// evapotranspiration, each store's water accounted for.
#include <gtest/gtest.h>

#include <cmath>

#include "et_fixture.h"
#include "surface/potential_rates.h"

namespace {

using fqtest::et_section_text;
using Fixture = fqtest::EtFixture;

// Hamon at 20 deg C per unit PEC and unit day fraction (rho_sat 17.2741 g/m^3).
constexpr double kHamon20 = 0.1651 * 2.0 * 17.2741;

TEST_F(Fixture, HamonFillsLayerZeroAndOneAndResetsTheRealRates) {
    et_section_text s;
    s.PEC = "1 1 1 1 1 2 1 1 1 1 1 1";  // June 2: the factor on the 16th
    ASSERT_EQ(Build(s), 0) << os.str();
    float** real1 = Registered("real_transpiration1");
    float** real0 = Registered("real_transpiration0");
    real1[2][2] = 5.0f;  // what the soil model added the step before
    real0[2][2] = 7.0f;
    et->ComputePotentialET(24, 16, 6, 2000);
    // 16 June at 50 deg N: about 16.3 h of daylight.
    EXPECT_NEAR(et->day_fraction, 16.3 / 24.0, 0.01);
    const float rate = static_cast<float>(2.0 * kHamon20 * et->day_fraction);
    for (const char* label : {"pot_transpiration0", "pot_transpiration1", "potential_InterceptionEvap0",
                              "potential_InterceptionEvap1"}) {
        float** g = Registered(label);
        EXPECT_NEAR(g[2][2], rate, 1e-4 * rate) << label;
        EXPECT_EQ(g[3][3], g[2][2]) << label;
        EXPECT_EQ(g[1][1], -9999.0f) << label;
    }
    EXPECT_EQ(real1[2][2], 0.0f);
    EXPECT_EQ(real0[2][2], 0.0f);
    EXPECT_EQ(Registered("potential_evaporation")[2][2], 0.0f);
    EXPECT_EQ(Registered("AspectCorrectedGlobalRadiation")[2][2], 0.0f);
    EXPECT_EQ(Registered("SSDTemp")[2][2], -9999.0f);
}

TEST_F(Fixture, StepsOfSeveralDaysTakeADailyRatePerDay) {
    Grid("temperature_14", 30.0f);
    Grid("air_humidity_14", 0.0f);
    struct Case {
        const char* method;
        const char* time_step;
        double per_day;  // 0: compare with the daily step
    };
    float daily[5] = {};
    const Case cases[] = {{"2", "1440", 0}, {"2", "2880", 0}, {"4", "1440", 7.0}, {"4", "2880", 7.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " at " + c.time_step);
        et_section_text s;
        s.method = c.method;
        s.time_step = c.time_step;
        ASSERT_EQ(Build(s), 0) << os.str();
        et->ComputePotentialET(24, 16, 6, 2000);
        const float v = Registered("pot_transpiration0")[2][2];
        const double days = std::atof(c.time_step) / 1440.0;
        // Haude at 30 deg C in dry air asks for 12.7 mm/day, capped at 7.
        if (c.per_day > 0.0) EXPECT_FLOAT_EQ(v, static_cast<float>(c.per_day * days));
        else if (days == 1.0) daily[c.method[0] - '0'] = v;
        else EXPECT_FLOAT_EQ(v, static_cast<float>(days) * daily[c.method[0] - '0']);
    }
}

TEST_F(Fixture, WendlingUsesTheRadiationCorrectedForExposure) {
    float** radiation = Grid("global_radiation", 3000.0f);
    Grid("sunshine_duration", 0.5f);
    Grid("albedo", 0.2f);
    float** factor = Grid("radiation_factor", 1.2f);
    et_section_text s;
    s.method = "3";
    ASSERT_EQ(Build(s), 0) << os.str();
    // Without a correction factor the measured radiation is used:
    // (3000 * 0.36 * 0.9 + 93) * 42 / (143 * 150) = 2.0853 mm.
    et->ComputePotentialET(24, 16, 6, 2000);
    EXPECT_NEAR(Registered("pot_transpiration0")[2][2], (972.0 + 93.0) * 42.0 / 21450.0, 1e-5);
    EXPECT_FLOAT_EQ(Registered("AspectCorrectedGlobalRadiation")[2][2], 3000.0f);
    EXPECT_FLOAT_EQ(Registered("SSDTemp")[2][2], 0.5f);
    // With a factor of 1.2 and S = 0.5: 3000 (0.8 * 0.5 * 0.2 + 1) = 3240,
    // also written back into the radiation grid.
    et->SetRadiationCorrection(factor);
    et->ComputePotentialET(24, 16, 6, 2000);
    EXPECT_FLOAT_EQ(radiation[2][2], 3240.0f);
    EXPECT_FLOAT_EQ(Registered("AspectCorrectedGlobalRadiation")[2][2], 3240.0f);
    EXPECT_EQ(radiation[1][1], 3000.0f);  // outside the domain
}

TEST_F(Fixture, WendlingOnOpenWaterTakesTheLakeAlbedo) {
    Grid("global_radiation", 3000.0f);
    Grid("albedo", 0.2f);
    float** lakes = Grid("lake_codes", -9999.0f);
    float** pond = Grid("ponding_storage", 0.0f);
    lakes[2][2] = 3.0f;
    pond[2][2] = 100.0f;
    lakes[2][3] = 3.0f;  // a lake cell without water is land
    et_section_text s;
    s.method = "3";
    s.lake_section = "[lake_model]\n1 lakes on\n1 init\n0.08 albedo\n0.001 z0\n";
    ASSERT_EQ(Build(s), 0) << os.str();
    et->InitLakeModel("[lake_model]");
    et->ComputePotentialET(24, 16, 6, 2000);
    float** etp = Registered("pot_transpiration0");
    EXPECT_NEAR(etp[2][2], (3000.0 * 0.36 * 1.02 + 93.0) * 42.0 / 21450.0, 1e-5);
    EXPECT_NEAR(etp[2][3], (972.0 + 93.0) * 42.0 / 21450.0, 1e-5);
}

TEST_F(Fixture, WendlingOverTwoDaysTakesTheirMeanRadiationTwice) {
    float** radiation = Grid("global_radiation", 3000.0f);
    Grid("sunshine_duration", 0.5f);
    Grid("albedo", 0.2f);
    et_section_text s;
    s.method = "3";
    ASSERT_EQ(Build(s), 0) << os.str();
    et->ComputePotentialET(24, 16, 6, 2000);
    const float daily = Registered("pot_transpiration0")[2][2];
    EXPECT_NEAR(daily, (972.0 + 93.0) * 42.0 / 21450.0, 1e-5);
    s.time_step = "2880";
    ASSERT_EQ(Build(s), 0) << os.str();
    radiation[2][2] = 6000.0f;  // two days of 3000 Wh/m^2
    et->ComputePotentialET(24, 16, 6, 2000);
    EXPECT_FLOAT_EQ(Registered("pot_transpiration0")[2][2], 2.0f * daily);
}

TEST_F(Fixture, WendlingInThePolarNightKeepsTheCoastTerm) {
    model->ctx.latitude = 80.0f;
    Grid("sunshine_duration", 0.0f);
    Grid("albedo", 0.2f);
    et_section_text s;
    s.method = "3";
    s.fk = "0.8";
    ASSERT_EQ(Build(s), 0) << os.str();
    et->ComputePotentialET(24, 21, 12, 2000);
    EXPECT_EQ(et->night_flag, 1);
    EXPECT_EQ(Registered("AspectCorrectedGlobalRadiation")[2][2], 0.0f);
    // 0.8 * 93 * 42 / (143 * 150)
    EXPECT_NEAR(Registered("pot_transpiration0")[2][2], 0.8 * 93.0 * 42.0 / 21450.0, 1e-6);
}

TEST_F(Fixture, SnowEvaporatesWhatThePotentialRatesAskFor) {
    float** landuse = Registered("landuse1");
    float** snow = Grid("snowstorage_solid", 0.0f);
    et_section_text s;
    ASSERT_EQ(Build(s), 0);
    et->SetSolidSnowStorage(snow);
    et->ComputePotentialET(24, 16, 6, 2000);
    float** p1 = Registered("pot_transpiration1");
    float** p0 = Registered("pot_transpiration0");
    float** e = Registered("potential_evaporation");
    float** real1 = Registered("real_transpiration1");
    struct Cell {
        int r, c;
        float snow, p1, e;
        bool land;
        float evaporated, p1_left, e_left, snow_left;
    };
    const Cell cells[] = {
        {1, 2, 3, 2, 2, true, 3, 0, 1, 0},  // the layer first, then the soil
        {1, 3, 1, 2, 2, true, 1, 1, 2, 0},
        {2, 1, 5, 2, 2, true, 4, 0, 0, 1},
        {2, 2, 0, 2, 2, true, 0, 2, 2, 0},  // no snow: rates unchanged
        {2, 3, 3, 2, 2, false, 2, 2, 0, 1},  // no land use: the layer takes nothing
    };
    for (const Cell& c : cells) {
        snow[c.r][c.c] = c.snow;
        p1[c.r][c.c] = c.p1;
        p0[c.r][c.c] = c.p1;
        e[c.r][c.c] = c.e;
        real1[c.r][c.c] = 9.0f;
        if (!c.land) landuse[c.r][c.c] = -9999.0f;
    }
    et->ComputeSnowEvaporation(24, 16, 6, 2000);
    float** evaporated = Registered("snow_evaporation");
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.c);
        EXPECT_FLOAT_EQ(evaporated[c.r][c.c], c.evaporated);
        EXPECT_FLOAT_EQ(p1[c.r][c.c], c.p1_left);
        EXPECT_FLOAT_EQ(e[c.r][c.c], c.e_left);
        EXPECT_FLOAT_EQ(snow[c.r][c.c], c.snow_left);
        // The snow lost is the water evaporated and the demand met.
        EXPECT_FLOAT_EQ(c.snow - snow[c.r][c.c], evaporated[c.r][c.c]);
        EXPECT_FLOAT_EQ((c.p1 - p1[c.r][c.c]) + (c.e - e[c.r][c.c]), evaporated[c.r][c.c]);
        EXPECT_FLOAT_EQ(p0[c.r][c.c], c.p1);  // layer 0 keeps the potential
        EXPECT_EQ(real1[c.r][c.c], c.land || c.snow == 0.0f ? 9.0f : 0.0f);
    }
    // Without a snow model nothing happens.
    et->SetSolidSnowStorage(nullptr);
    snow[1][2] = 3.0f;
    et->ComputeSnowEvaporation(24, 17, 6, 2000);
    EXPECT_EQ(snow[1][2], 3.0f);
}

TEST_F(Fixture, RealEvapotranspirationAddsSnowAndInterceptionOnceFound) {
    float** snow = Grid("snowstorage_solid", 1.0f);
    et_section_text s;
    s.statistics_code = "2001";  // every zone, a line per step
    ASSERT_EQ(Build(s), 0);
    et->SetSolidSnowStorage(snow);
    float** total = Registered("real_transpiration0");
    auto step = [&](long day) {
        et->ComputePotentialET(24, day, 6, 2000);
        et->ComputeSnowEvaporation(24, day, 6, 2000);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) total[r][c] = 1.5f;  // the soil model's layers and soil evaporation
        et->ComputeRealET(24, day, 6, 2000);
    };
    step(16);
    EXPECT_FLOAT_EQ(Registered("snow_evaporation")[2][2], 1.0f);
    EXPECT_FLOAT_EQ(total[2][2], 2.5f);
    // Both zones' means of the total and of the snow evaporation.
    const std::vector<double>& zones = et->statistics.real_transpiration[0].series->values;
    EXPECT_DOUBLE_EQ(zones[1], 2.5);
    EXPECT_DOUBLE_EQ(zones[2], 2.5);
    EXPECT_DOUBLE_EQ(et->statistics.snow_evaporation.series->values[1], 1.0);
    EXPECT_NE(dir.Read("etr.stat").find("total_Evapotranspiration_as_sum_of_ETR1..n_EI1..n_EVAR_and_EVRS_"
                                        "_submodel:evapotranspiration"),
              std::string::npos);
    // The interception model's grid appears later: it is looked for each
    // step until found.
    Grid("interception_evaporation0", 0.25f);
    step(17);
    EXPECT_FLOAT_EQ(Registered("snow_evaporation")[2][2], 0.0f);
    EXPECT_FLOAT_EQ(total[2][2], 1.75f);
    EXPECT_TRUE(et->grids.interception_found);
}

TEST_F(Fixture, RealEvapotranspirationFromTheSoilStorageTakesWhatIsStored) {
    float** theta = Grid("soil_storage", 0.8f);
    float** capacity = Grid("available_soil_moisture", 100.0f);
    float** lakes = Grid("lake_codes", -9999.0f);
    float** pond = Grid("ponding_storage", 0.0f);
    et_section_text s;
    s.lake_section = "[lake_model]\n1 lakes on\n1 init\n0.08 albedo\n0.001 z0\n";
    ASSERT_EQ(Build(s), 0);
    et->InitLakeModel("[lake_model]");
    et->LinkSoilStorageGrids();
    et->ComputePotentialET(24, 16, 6, 2000);
    float** p1 = Registered("pot_transpiration1");
    float** e = Registered("potential_evaporation");
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            p1[r][c] = 2.0f;
            e[r][c] = 1.0f;
        }
    theta[1][2] = 0.3f;    // half of the demand from relative moisture 0.3
    theta[1][3] = 0.001f;  // 0.1 mm stored
    capacity[2][1] = 0.0f;  // no storage
    lakes[2][2] = 1.0f;
    pond[2][2] = 5.0f;
    float before[4][4], pond_before = pond[2][2];
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) before[r][c] = theta[r][c];
    et->ComputeRealETFromSoilStorage(24, 16, 6, 2000);
    float** real1 = Registered("real_transpiration1");
    float** soil = Registered("real_evaporation");
    EXPECT_NEAR(real1[1][2], 1.0, 1e-6);
    EXPECT_NEAR(soil[1][2], 1.0, 1e-6);
    EXPECT_NEAR(real1[2][3], 2.0, 1e-6);
    EXPECT_EQ(real1[2][1], 0.0f);
    EXPECT_EQ(soil[2][1], 0.0f);
    EXPECT_NEAR(real1[1][3] + soil[1][3], 0.1, 1e-5);
    EXPECT_EQ(theta[1][3], 0.0f);
    // The lake cell evaporates from the pond, not from the soil.
    EXPECT_FLOAT_EQ(real1[2][2], 2.0f);
    EXPECT_FLOAT_EQ(pond[2][2], 3.0f);
    EXPECT_EQ(soil[2][2], 0.0f);
    EXPECT_EQ(theta[2][2], before[2][2]);
    // Every cell: the storage lost is the water evaporated.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            if (r == 1 && c == 1) continue;
            SCOPED_TRACE(testing::Message() << r << "," << c);
            const double from_soil = (before[r][c] - theta[r][c]) * capacity[r][c];
            const double from_pond = r == 2 && c == 2 ? pond_before - pond[r][c] : 0.0;
            EXPECT_NEAR(from_soil + from_pond, real1[r][c] + soil[r][c], 1e-4);
            EXPECT_NEAR(Registered("real_transpiration0")[r][c], real1[r][c] + soil[r][c], 1e-5);
        }
    EXPECT_EQ(real1[1][1], -9999.0f);
}

}  // namespace
