#include "surface/penman_monteith.h"

#include <gtest/gtest.h>

#include <cmath>

#include "surface/potential_rates.h"

namespace {

// FAO-56, example 18 (Brussels, 6 July): Tmax 21.5, Tmin 12.3 deg C,
// ea 1.409 kPa, z 100 m (p 100.1 kPa), u2 2.078 m/s, Rn 13.28 MJ/m^2/day,
// G 0; grass reference r_a = 208 / u2, r_s = 70 s/m; ET0 = 3.9 mm/day.
TEST(PenmanMonteith, CombinationMatchesFaoDailyExample) {
    const double t = 16.9;
    const double es = (fq::SaturationVapourPressure(21.5) + fq::SaturationVapourPressure(12.3)) / 2.0;
    const double ra = 208.0 / 2.078;
    const double radiation = 13.28e6 / 3600.0 / (694.67 - 0.6589 * t);
    const double x = fq::SlopeToPsychrometric(t, 1001.0);
    const double ta = fq::AerodynamicTerm(1440.0, 1.0, es - 14.09, t, ra);
    EXPECT_NEAR(fq::CombinationRate(radiation, x, ta, 70.0, ra), 3.9, 0.05);
}

// One grass layer at a daily step with a net radiation grid.
fq::pm_input Grass() {
    fq::pm_input in;
    in.temperature = 16.9;
    in.weight = 1.0;
    in.day = true;
    in.top = in.lowest = true;
    in.step_minutes = 1440.0;
    in.lai = 2.0;
    in.cover = 0.8;
    in.canopy_resistance = 70.0;
    in.roughness = 0.1;
    in.intercep_resistance = 10.0;
    in.evaporation_resistance = 250.0;
    in.has_air_pressure = true;
    in.air_pressure = 1001.0;
    in.has_vapour_pressure = true;
    in.vapour_pressure = 14.09;
    in.wind_speed = 2.0;
    in.has_net_radiation = true;
    in.net_radiation = 3689.0;
    return in;
}

double Es(double t) { return static_cast<float>(fq::SaturationVapourPressure(t)); }

// The day part of the grass layer above against the physics it stands
// for, from physical constants rather than the kernel's: the latent heat
// of vaporisation (FAO-56, annex 3: 2.501 - 0.002361 T MJ/kg), the slope
// of the saturation curve by Clausius-Clapeyron (lambda e_s / (R_v T^2)),
// the psychrometric constant c_p p / (epsilon lambda), and the aerodynamic
// term as the vapour density deficit over r_a, (e_s - e) / (R_v T r_a)
// over the step. Each agrees within the rounding of the kernel's constants.
TEST(PenmanMonteith, DayPartFollowsThePhysicalConstants) {
    constexpr double kRv = 461.5;   // gas constant of water vapour [J/(kg K)]
    constexpr double kRd = 287.05;  // of dry air [J/(kg K)]
    constexpr double kCp = 1005.0;  // specific heat of dry air [J/(kg K)]
    const fq::pm_input in = Grass();
    const double t = in.temperature;
    const double kelvin = t + 273.15;
    const double lambda = (2.501 - 0.002361 * t) * 1e6;  // [J/kg]
    const double lv = lambda / 3600.0;                    // [Wh/m^2 per mm]
    const double es = fq::SaturationVapourPressure(t);    // [hPa]
    const double delta = lambda * es / (kRv * kelvin * kelvin);
    const double gamma = kCp * in.air_pressure / (kRd / kRv * lambda);
    const double x = delta / gamma;
    const double ra = fq::TopAerodynamicResistance(in.roughness, in.wind_speed);
    const double rs = fq::CanopyResistance(in.lai, in.cover, in.canopy_resistance, true);
    // hPa to Pa; kg/m^2 is mm.
    const double ta = 100.0 * (es - in.vapour_pressure) / (kRv * kelvin * ra) * in.step_minutes * 60.0;

    // The pieces, each on its own.
    fq::pm_input bare = in;
    bare.lai = 0.0;  // absorbs nothing: all the net radiation is left
    fq::pm_cascade bare_cascade;
    fq::PenmanMonteith(bare, bare_cascade);
    EXPECT_NEAR(in.net_radiation / bare_cascade.remaining_day, lv, 5e-4 * lv) << "latent heat";
    EXPECT_NEAR(fq::SlopeToPsychrometric(t, in.air_pressure), x, 2e-3 * x) << "slope over psychrometric constant";
    EXPECT_NEAR(fq::AerodynamicTerm(in.step_minutes, 1.0, es - in.vapour_pressure, t, ra), ta, 2e-3 * ta)
        << "aerodynamic term";

    // The layer: Beer-Lambert's share of the net radiation absorbed, the
    // rest left below, and the combination equation for each surface.
    fq::pm_cascade cascade;
    const fq::pm_result r = fq::PenmanMonteith(in, cascade);
    const double rn = in.net_radiation / lv;
    const double absorbed = in.cover * rn * (1.0 - std::exp(-in.extinction * in.lai));
    EXPECT_EQ(cascade.aerodynamic_resistance, ra);
    EXPECT_NEAR(cascade.remaining_day, rn - absorbed, 5e-4 * rn);
    const auto combination = [&](double radiation, double resistance) {
        return (radiation * x + ta) / (x + 1.0 + resistance / ra);
    };
    const double transpiration = combination(absorbed, rs);
    const double interception = combination(absorbed, in.intercep_resistance);
    const double soil = combination(rn - absorbed, in.evaporation_resistance);
    EXPECT_NEAR(r.transpiration, transpiration, 3e-3 * transpiration);
    EXPECT_NEAR(r.interception, interception, 3e-3 * interception);
    EXPECT_NEAR(r.soil, soil, 3e-3 * soil);
}

// The long-wave balance without a net radiation grid, night then day, and a
// second layer below taking the day's rest and r_a grown by its LAI above.
TEST(PenmanMonteith, ComputedRadiationNightDayAndSecondLayer) {
    fq::pm_input in = Grass();
    in.has_net_radiation = false;
    in.lowest = false;
    in.step_minutes = 60.0;
    in.sigma_dt = 5.67e-8 * 1.0;
    in.c0 = 0.2;
    in.sunshine = 0.5;
    in.net_shortwave = 500.0;
    const double lv = 694.67 - 0.6589 * 16.9;
    const double longwave = (0.48 - 0.065 * std::sqrt(14.09)) * (0.2 + 0.8 * 0.5) * std::pow(16.9 + 273.15, 4) *
                            5.67e-8;
    const double share = 0.8 * (1.0 - std::exp(-0.3 * 2.0));

    fq::pm_cascade cascade;
    in.day = false;
    in.weight = 0.25;
    const fq::pm_result night = fq::PenmanMonteith(in, cascade);
    // At night the top layer loses energy and leaves nothing below.
    EXPECT_EQ(cascade.remaining_night, 0.0f);
    const double x = fq::SlopeToPsychrometric(16.9, 1001.0);
    const double ra = cascade.aerodynamic_resistance;
    const double ta_night = fq::AerodynamicTerm(60.0, 0.25, Es(16.9) - 14.09, 16.9, ra);
    const double rs_night = 1.0 / (2.0 * 0.8 * 0.0004);
    EXPECT_NEAR(night.transpiration, (-share * 0.25 * longwave / lv * x + ta_night) / (x + 1.0 + rs_night / ra), 1e-9);

    in.day = true;
    in.weight = 0.75;
    fq::PenmanMonteith(in, cascade);
    const double rn_day = (500.0 - 0.75 * longwave) * 0.9 / lv;
    EXPECT_NEAR(cascade.remaining_day, rn_day * (1.0 - share), 1e-5);

    fq::pm_input lower = in;
    lower.top = false;
    lower.lowest = true;
    lower.lai = 1.0;
    lower.cover = 0.5;
    cascade.cumulative_lai = 2.0;
    const float before = cascade.remaining_day;
    const fq::pm_result below = fq::PenmanMonteith(lower, cascade);
    const double absorbed = 0.5 * before * (1.0 - std::exp(-0.3));
    const double ra2 = 2.0 * 10.0 + ra;
    const double ta = fq::AerodynamicTerm(60.0, 0.75, Es(16.9) - 14.09, 16.9, ra2);
    const double rs = 70.0 / (1.0 - std::pow(0.6, 0.5));
    EXPECT_NEAR(below.transpiration, (absorbed * x + ta) / (x + 1.0 + rs / ra2), 1e-6);
    EXPECT_NEAR(cascade.aerodynamic_resistance, ra, 0.0);  // not stored back
    EXPECT_GT(below.soil, 0.0);
}

TEST(PenmanMonteith, Resistances) {
    struct Case {
        const char* name;
        double got, expected;
    } cases[] = {
        {"roughness 2 m: logarithmic law", fq::TopAerodynamicResistance(2.0, 1.0), 4.72 * std::pow(std::log(10.0), 2) / 1.54},
        {"roughness 2.01 m: rough surface", fq::TopAerodynamicResistance(2.01, 1.0), 25.0 / 1.54},
        {"LAI 0 with a canopy resistance", fq::CanopyResistance(0.0, 0.8, 70.0, true), 2500.0},
        {"no cover with a canopy resistance, night", fq::CanopyResistance(2.0, 0.0, 70.0, false), 2500.0},
        {"canopy resistance 0", fq::CanopyResistance(2.0, 0.8, 0.0, true), 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-9) << c.name;
}

TEST(PenmanMonteith, AirAndOpenWater) {
    // Without an air pressure grid, 1013 hPa at sea level, falling with
    // height: 1013 exp(-1500 / (29.33 * 16.9 + 7991)) = 848.8851 hPa at 1500 m.
    const struct {
        double elevation, pressure;
    } heights[] = {{0.0, 1013.0}, {1500.0, 848.8851}};
    fq::pm_input in;
    for (const auto& h : heights) {
        in = Grass();
        in.has_air_pressure = false;
        in.elevation = h.elevation;
        fq::pm_cascade a, b;
        const double without = fq::PenmanMonteith(in, a).transpiration;
        in.has_air_pressure = true;
        in.air_pressure = h.pressure;
        EXPECT_NEAR(without, fq::PenmanMonteith(in, b).transpiration, 1e-7 * without) << h.elevation;
    }

    // Vapour pressure above saturation: only the radiation term.
    in = Grass();
    in.vapour_pressure = 30.0;
    fq::pm_cascade c;
    const fq::pm_result wet = fq::PenmanMonteith(in, c);
    const double x = fq::SlopeToPsychrometric(16.9, 1001.0);
    const double absorbed = 0.8 * 3689.0 / (694.67 - 0.6589 * 16.9) * (1.0 - std::exp(-0.6));
    const double rs = 70.0 / (1.0 - std::pow(0.6, 1.6));
    EXPECT_NEAR(wet.transpiration, absorbed * x / (x + 1.0 + rs / c.aerodynamic_resistance), 1e-9);

    // Open water: the aerodynamic term alone, nothing intercepted, no soil.
    in = Grass();
    in.open_water = true;
    in.roughness = 0.001;
    fq::pm_cascade d;
    const fq::pm_result lake = fq::PenmanMonteith(in, d);
    const double ra = 4.72 * std::pow(std::log(20.0 / 0.001), 2) / (1.0 + 0.54 * 2.0);
    EXPECT_NEAR(lake.transpiration, fq::AerodynamicTerm(1440.0, 1.0, Es(16.9) - 14.09, 16.9, ra) / (x + 1.0), 1e-9);
    EXPECT_EQ(lake.interception, 0.0);
    EXPECT_EQ(lake.soil, 0.0);
}

// A step with both a night and a day part shares the net radiation grid's
// energy between them instead of counting it twice.
TEST(PenmanMonteith, NetRadiationIsSharedBetweenParts) {
    fq::pm_input in = Grass();
    in.lai = 100.0;  // absorbs all of it
    in.cover = 1.0;
    double total = 0.0;
    fq::pm_cascade cascade;
    for (double w : {0.4, 0.6}) {
        in.weight = w;
        in.day = w > 0.5;
        in.vapour_pressure = Es(16.9);  // no aerodynamic term
        fq::pm_result r = fq::PenmanMonteith(in, cascade);
        const double x = fq::SlopeToPsychrometric(16.9, 1001.0);
        total += r.interception * (10.0 / cascade.aerodynamic_resistance + x + 1.0) / x;
    }
    EXPECT_NEAR(total, 3689.0 / (694.67 - 0.6589 * 16.9), 1e-6);
}

}  // namespace
