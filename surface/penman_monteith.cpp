#include "surface/penman_monteith.h"

#include <algorithm>
#include <cmath>

#include "surface/potential_rates.h"

namespace fq {
namespace {

constexpr double kStandardPressure = 1013.0;     // hPa
constexpr double kScaleHeightBase = 7991.0;      // m
constexpr double kScaleHeightPerK = 29.33;       // m/K
constexpr double kKelvin = 273.15;
constexpr double kEmissivityA = 0.48;
constexpr double kEmissivityB = 0.065;           // hPa^-0.5
constexpr double kLatentHeatWh = 694.67;         // Wh/m^2 per mm at 0 deg C
constexpr double kLatentHeatWhPerK = 0.6589;
constexpr double kDayNetFactor = 0.9;
constexpr double kMagnusC = 237.3;
constexpr double kSlopeNumerator = 25029.0;      // hPa K
constexpr double kSlopeFactor = 17.26;
constexpr double kLatentHeatKJ = 2500.8;         // kJ/kg
constexpr double kPsychrometric = 1.6158;        // kJ/(kg K) / 0.622
constexpr double kLatentHeatKJPerK = 2.372;
constexpr double kRoughResistance = 25.0;        // s/m
constexpr double kWindCoefficient = 0.54;        // s/m
constexpr double kReferenceHeight = 20.0;        // m
constexpr double kResistanceFactor = 4.72;
constexpr double kNightConductance = 0.0004;     // m/s per unit leaf area
constexpr double kClosureBase = 0.6;
constexpr double kAerodynamicFactor = 0.216876;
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
