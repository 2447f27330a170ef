#include "surface/snow_melt.h"

#include <algorithm>
#include <cmath>

namespace fq {

float SnowFraction(float t, float T0R, float transzone) {
    if (transzone <= 0.0f) return t <= T0R ? 1.0f : 0.0f;
    if (t <= T0R - transzone) return 1.0f;
    if (t > T0R + transzone) return 0.0f;
    return (T0R + transzone - t) / (2.0f * transzone);
}

float SaturationVapourPressureIce(float t) {
    const double x = t;
    return static_cast<float>(6.1078 * std::exp(21.874 * x / (x + 265.5)));
}

namespace {

// Melt of rain on snow from the energy balance with wind factor w and the
// air's vapour pressure e [hPa].
float RainOnSnowMelt(const snow_part_input& in, float w, float e, float spd) {
    const float t = in.temperature;
    return (1.2f * t / spd + w * t / spd + w * (e - 6.11f) / (0.662f * spd) + 0.0125f * in.precipitation * t) *
           in.weight;
}

}  // namespace

snow_part_result PartitionAndMelt(const snow_parameters& p, const snow_part_input& in, snow_storage& s) {
    snow_part_result r;
    const float t = in.temperature;
    const float spd = p.steps_per_day;
    r.snow_fraction = in.open_water ? 0.0f : SnowFraction(t, p.T0R, p.transzone);
    s.solid += r.snow_fraction * in.precipitation * in.weight;
    s.liquid += (1.0f - r.snow_fraction) * in.precipitation * in.weight;

    if (t <= p.T0) {
        if (p.method > snow_method::kWind) {
            const float refreeze = std::fabs(p.CRFR * in.radiation_melt_factor * (t - p.T0) / spd) * in.weight;
            if (s.liquid >= refreeze) {
                s.liquid -= refreeze;
                s.solid += refreeze;
            } else {
                s.solid += s.liquid;
                s.liquid = 0.0f;
            }
        }
        return r;
    }
    if (s.solid <= 0.0f) return r;

    const float excess = t - p.T0;
    const float w = p.C1 + p.C2 * in.wind_speed;
    switch (p.method) {
    case 1:
        r.potential_melt = p.C0 * excess / spd * in.weight;
        break;
    case 2:
        r.potential_melt = w * excess / spd * in.weight;
        break;
    default:  // 3, 4 and above as 4
        if (in.precipitation > 2.4f / spd) {
            const float e = p.method == snow_method::kRadiation ? SaturationVapourPressureIce(t) : in.vapour_pressure;
            r.potential_melt = RainOnSnowMelt(in, w, e, spd);
        } else {
            r.potential_melt = in.exposure * in.radiation_melt_factor * excess / spd * in.weight;
        }
        break;
    }
    return r;
}

snow_release ReleaseWater(snow_storage& s, float potential_melt, float CWH) {
    snow_release r;
    // A negative energy balance (dry air in rain on snow) melts nothing; it
    // must not draw the liquid storage below zero.
    r.melt = std::max(0.0f, std::min(s.solid, potential_melt));
    s.liquid += r.melt;
    s.solid -= r.melt;
    const float capacity = std::trunc(s.solid * CWH);
    if (s.liquid > capacity) {
        r.outflow = s.liquid - capacity;
        if (r.melt > 0.0f) r.melt_only = r.outflow;
        s.liquid = capacity;
    }
    return r;
}

}  // namespace fq
