/*
 * Carries a cover's two storages through a step. PartitionAndMelt adds a part's precipitation,
 * then either refreezes or asks the method's kernel for the potential melt; ReleaseWater turns
 * that potential into real melt and outflow. Both change the caller's storages in place.
 */
#include "surface/snow_melt.h"

#include <algorithm>
#include <cmath>

#include "surface/snow_methods.h"

namespace fq {

float SnowFraction(float t, float T0R, float transzone) {
    // A zero width would divide by zero below, so the split becomes a sharp threshold.
    if (transzone <= 0.0f) return t <= T0R ? 1.0f : 0.0f;
    if (t <= T0R - transzone) return 1.0f;
    if (t > T0R + transzone) return 0.0f;
    // With T0R 0.5 and transzone 1, 0 degrees gives 1.5 / 2 = 0.75 snow.
    return (T0R + transzone - t) / (2.0f * transzone);
}

float SaturationVapourPressureIce(float t) {
    const double x = t;
    return static_cast<float>(6.1078 * std::exp(21.874 * x / (x + 265.5)));
}

snow_part_result PartitionAndMelt(const snow_parameters& p, const snow_part_input& in, snow_storage& s) {
    snow_part_result r;
    const float t = in.temperature;
    const float spd = p.steps_per_day;
    // The number must be at least 1, since Find gives null below that.
    const snow_method::row& method = *snow_method::Find(p.method);
    r.snow_fraction = in.open_water ? 0.0f : SnowFraction(t, p.T0R, p.transzone);
    s.solid += r.snow_fraction * in.precipitation * in.weight;
    s.liquid += (1.0f - r.snow_fraction) * in.precipitation * in.weight;

    if (t <= p.T0) {
        if (method.refreezes) {
            const float refreeze = std::fabs(p.CRFR * in.radiation_melt_factor * (t - p.T0) / spd) * in.weight;
            // Refreezing takes at most the liquid there is, so the sum of both storages stays the
            // same.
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

    r.potential_melt = method.melt(p, in, t - p.T0);
    return r;
}

snow_release ReleaseWater(snow_storage& s, float potential_melt, float CWH) {
    snow_release r;
    // A negative energy balance (dry air in rain on snow) melts nothing; it
    // must not draw the liquid storage below zero.
    r.melt = std::max(0.0f, std::min(s.solid, potential_melt));
    s.liquid += r.melt;
    s.solid -= r.melt;
    // A solid storage of 47 mm with CWH 0.1 holds 4 mm, not 4.7; of 6 mm liquid, 2 flow out.
    const float capacity = std::trunc(s.solid * CWH);
    if (s.liquid > capacity) {
        r.outflow = s.liquid - capacity;
        if (r.melt > 0.0f) r.melt_only = r.outflow;
        s.liquid = capacity;
    }
    return r;
}

}  // namespace fq
