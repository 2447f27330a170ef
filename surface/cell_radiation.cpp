/*
 * Derives the missing one of sunshine and relative radiation by a cubic, then picks the corrected
 * radiation by which inputs are present and caps it at the limit.
 */
#include "surface/cell_radiation.h"

#include <algorithm>

namespace fq {

namespace {
double Cubic(const double (&k)[4], double x) { return k[0] + x * (k[1] + x * (k[2] + k[3] * x)); }
}  // namespace

cell_radiation CellRadiation(const cell_radiation_input& in, const radiation_polynomials& p) {
    cell_radiation out;
    if (in.has_sunshine) {
        out.sunshine = in.sunshine;
        out.relative = Cubic(p.c, in.sunshine);
    } else if (in.clear_sky > 0.0 && in.has_radiation) {
        out.relative = in.radiation / in.clear_sky;
        out.sunshine = out.relative > p.x0 ? std::clamp(Cubic(p.cs, out.relative), 0.0, 1.0) : 0.0;
    }
    const double s = out.sunshine;
    if (in.has_radiation && in.has_correction) {
        // Only the sunshine-dependent part is scaled; without sun the measurement stays. With c0 =
        // 0.2, s = 0.5, factor 1.5 and 100 Wh/m^2: 100 * (0.8 * 0.5 * 0.5 + 1) = 120.
        out.corrected = in.radiation * ((1.0 - p.c[0]) * s * (in.correction - 1.0) + 1.0);
        out.overwrite_radiation = true;
        out.radiation = out.corrected;
    } else if (in.has_radiation) {
        out.corrected = in.radiation;
    } else if (in.has_correction) {
        out.corrected = in.clear_sky * (p.c[0] + (p.c[1] + (p.c[2] + p.c[3] * s) * s) * s * in.correction);
    } else {
        out.corrected = in.clear_sky * out.relative;
    }
    out.corrected = std::min(out.corrected, in.limit);
    return out;
}

}  // namespace fq
