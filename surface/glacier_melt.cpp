/*
 * Adds a step's precipitation to the cell's snow store, split into snow and rain, then melts by
 * warmth above T0: the snow if any solid snow lies, otherwise the glacier. The amounts come from
 * the kernels of the method's row.
 */
#include "surface/glacier_melt.h"

#include <algorithm>

#include "surface/glacier_methods.h"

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
    // p.method must number an existing row, since Find gives null for any other.
    const glacier_method::row& method = *glacier_method::Find(p.method);
    if (s.solid > 0.0f) {
        const float m = method.snow_melt(p, in, excess);
        const snow_release w = ReleaseWater(s, m, p.CWH);
        r.outflow = w.outflow;
        r.melt_only = w.melt_only;
        // On firn the release is booked as firn melt, and the snow fields are cleared so that it
        // counts once.
        if (in.surface == kFirn) {
            r.firn = r.outflow;
            r.outflow = r.melt_only = 0.0f;
        }
        return r;
    }
    const float m = method.glacier_melt(p, in, excess);
    if (in.surface == kIce) r.ice = m;
    else r.firn = m;
    return r;
}

}  // namespace fq
