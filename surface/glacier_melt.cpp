#include "surface/glacier_melt.h"

#include <algorithm>

namespace fq {

glacier_cell_result GlacierCell(const glacier_parameters& p, const glacier_cell_input& in, snow_storage& s) {
    glacier_cell_result r;
    const float t = in.temperature;
    const float f = SnowFraction(t, p.T0R, p.transzone);
    r.snow = in.precipitation * f;
    r.rain = (1.0f - f) * in.precipitation;
    s.solid += r.snow;
    s.liquid += r.rain;
    if (t <= p.T0) return r;

    const float excess = t - p.T0;
    const float spd = p.steps_per_day;
    if (s.solid > 0.0f) {
        const float m = p.method == glacier_method::kDegreeDay ? p.DDFsnow * excess / spd
                                      : (p.MF / spd + p.snow_radiation_factor * in.radiation) * excess;
        const snow_release w = ReleaseWater(s, m, p.CWH);
        r.outflow = w.outflow;
        r.melt_only = w.melt_only;
        if (in.surface == kFirn) {
            r.firn = r.outflow;
            r.outflow = r.melt_only = 0.0f;
        }
        return r;
    }
    if (p.method == glacier_method::kDegreeDay) {
        if (in.surface == kIce) r.ice = p.DDFice * excess / spd;
        else r.firn = p.DDFfirn * excess / spd;
    } else {
        const float factor = in.surface == kIce ? p.ice_radiation_factor : p.snow_radiation_factor;
        const float m = (p.MF / spd + factor * in.radiation) * excess;
        if (in.surface == kIce) r.ice = m;
        else r.firn = m;
    }
    return r;
}

}  // namespace fq
