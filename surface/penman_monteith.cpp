#include "surface/penman_monteith.h"

#include <algorithm>
#include <cmath>

#include "surface/potential_rates.h"

namespace fq {
namespace {

// Air: pressure at sea level falling with the barometric scale height
// R_d T / g (29.27 m/K times T in K, 7995 m at 0 deg C), here linear in
// deg C.
constexpr double kStandardPressure = 1013.0;     // hPa, the standard atmosphere's (1013.25)
constexpr double kScaleHeightBase = 7991.0;      // m
constexpr double kScaleHeightPerK = 29.33;       // m/K
constexpr double kKelvin = 273.15;               // K at 0 deg C
// Net long-wave emissivity of Brunt's form a - b sqrt(e).
constexpr double kEmissivityA = 0.48;            // [-]
constexpr double kEmissivityB = 0.065;           // hPa^-0.5
// The latent heat below (2500.8 - 2.372 T kJ/kg) over 3600 J/Wh: the
// energy of 1 mm (1 kg/m^2) of water evaporated.
constexpr double kLatentHeatWh = 694.67;         // Wh/m^2 per mm at 0 deg C
constexpr double kLatentHeatWhPerK = 0.6589;     // Wh/m^2 per mm and K
constexpr double kDayNetFactor = 0.9;            // [-] of the day's net radiation
// Slope of the saturation curve, the derivative of the Magnus formula:
// 4098 * 6.108 hPa = 25029 hPa K (Tetens' coefficients as FAO-56 eq. 13).
constexpr double kMagnusC = 237.3;               // deg C
constexpr double kSlopeNumerator = 25029.0;      // hPa K
constexpr double kSlopeFactor = 17.26;           // [-]
constexpr double kLatentHeatKJ = 2500.8;         // kJ/kg at 0 deg C
constexpr double kPsychrometric = 1.6158;        // c_p 1.005 kJ/(kg K) / 0.622 (R_d / R_v)
constexpr double kLatentHeatKJPerK = 2.372;      // kJ/(kg K)
// Aerodynamic resistance over the logarithmic wind profile after Thom and
// Oliver: 4.72 ln(z / z0)^2 / (1 + 0.54 u).
constexpr double kRoughResistance = 25.0;        // s/m, roughness above 2 m
constexpr double kWindCoefficient = 0.54;        // s/m
constexpr double kReferenceHeight = 20.0;        // m
constexpr double kResistanceFactor = 4.72;       // s/m
constexpr double kNightConductance = 0.0004;     // m/s per unit leaf area
constexpr double kClosureBase = 0.6;             // [-], day canopy closure 0.6^(LAI cover)
// rho c_p / (gamma lambda) per hPa of deficit: 100 Pa/hPa over the gas
// constant of water vapour (R_v about 461 J/(kg K)); over T and r_a a
// vapour density deficit per resistance [kg/(m^2 s)].
constexpr double kAerodynamicFactor = 0.216876;  // kg K/(m^3 hPa)
constexpr double kSecondsPerMinute = 60.0;
constexpr double kNoCanopyResistance = 2500.0;   // s/m

}  // namespace

double SlopeToPsychrometric(double t, double p) {
    const double slope = kSlopeNumerator * std::exp(kSlopeFactor * t / (t + kMagnusC)) / ((t + kMagnusC) * (t + kMagnusC));
    const double gamma = kPsychrometric * p / (kLatentHeatKJ - kLatentHeatKJPerK * t);
    return slope / gamma;
}

double AerodynamicTerm(double step_minutes, double weight, double deficit, double t, double ra) {
    return step_minutes * weight * kSecondsPerMinute * kAerodynamicFactor * deficit / (t + kKelvin) / ra;
}

double CombinationRate(double radiation, double x, double aerodynamic, double rs, double ra) {
    return (radiation * x + aerodynamic) / (x + 1.0 + rs / ra);
}

double CanopyResistance(double lai, double cover, double rsc, bool day_form) {
    if (rsc <= 0.0) return 0.0;
    if (lai <= 0.0 || cover <= 0.0) return kNoCanopyResistance;
    if (day_form) return rsc / (1.0 - std::pow(kClosureBase, lai * cover));
    return 1.0 / (lai * cover * kNightConductance);
}

double TopAerodynamicResistance(double z0, double u) {
    if (z0 <= 2.0) {
        const double l = std::log(kReferenceHeight / z0);
        return kResistanceFactor * l * l / (1.0 + kWindCoefficient * u);
    }
    return kRoughResistance / (1.0 + kWindCoefficient * u);
}

pm_result PenmanMonteith(const pm_input& in, pm_cascade& cascade) {
    const double t = in.temperature;
    double lai = in.lai, cover = in.cover, rsc = in.canopy_resistance;
    if (in.open_water) lai = cover = rsc = 0.0;
    const double p = in.has_air_pressure
                         ? in.air_pressure
                         : kStandardPressure * std::exp(-in.elevation / (kScaleHeightPerK * t + kScaleHeightBase));
    const double es = static_cast<float>(SaturationVapourPressure(t));
    const double e = in.has_vapour_pressure ? in.vapour_pressure : in.humidity * es;

    float& remaining = in.day ? cascade.remaining_day : cascade.remaining_night;
    const double share = 1.0 - std::exp(-in.extinction * lai);
    double absorbed;
    if (in.top) {
        const double lv = kLatentHeatWh - kLatentHeatWhPerK * t;
        double rn;
        if (in.has_net_radiation) {
            // Each part of the step gets its share of the step's energy.
            rn = in.weight * in.net_radiation / lv;
        } else {
            const double longwave = (kEmissivityA - kEmissivityB * std::sqrt(std::max(e, 0.0))) *
                                    (in.c0 + (1.0 - in.c0) * in.sunshine) * std::pow(t + kKelvin, 4) * in.weight *
                                    in.sigma_dt;
            rn = in.day ? (in.net_shortwave - longwave) * kDayNetFactor / lv : -longwave / lv;
        }
        absorbed = cover * rn * share;
        remaining = static_cast<float>(std::max(rn - absorbed, 0.0));
    } else {
        absorbed = cover * remaining * share;
        remaining = static_cast<float>(std::max(remaining - absorbed, 0.0));
    }

    const double x = SlopeToPsychrometric(t, p);
    const double deficit = std::max(es - e, 0.0);
    double ra;
    if (in.top) {
        ra = TopAerodynamicResistance(in.roughness, in.wind_speed);
        cascade.aerodynamic_resistance = ra;
    } else {
        ra = cascade.cumulative_lai * in.lai_scale + cascade.aerodynamic_resistance;
    }
    const double rs = CanopyResistance(lai, cover, rsc, in.day || in.open_water);
    const double ta = AerodynamicTerm(in.step_minutes, in.weight, deficit, t, ra);

    pm_result out;
    out.transpiration = CombinationRate(absorbed, x, ta, rs, ra);
    if (!in.open_water) {
        out.interception = CombinationRate(absorbed, x, ta, in.intercep_resistance, ra);
        if (in.lowest) out.soil = CombinationRate(remaining, x, ta, in.evaporation_resistance, ra);
    }
    return out;
}

}  // namespace fq
