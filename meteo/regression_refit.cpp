#include "meteo/regression_refit.h"

#include <cmath>

#include "meteo/idw_interpolation.h"

namespace fq {

bool RefitSegment(double lo, double hi, float& slope, float& constant, const factor_at_altitude& factor) {
    const double dz = (hi - lo) / 10.0;
    // An empty range would never advance z, or give no sample at all.
    if (!(dz > 0.0)) return false;
    double n = 0.0, sz = 0.0, szz = 0.0, sm = 0.0, szm = 0.0;
    for (double z = lo; z <= hi; z += dz) {
        const double m = factor(z) * (slope * z + constant);
        n += 1.0;
        sz += z;
        szz += z * z;
        sm += m;
        szm += z * m;
    }
    const double denominator = n * szz - sz * sz;
    if (!(denominator > 0.0)) return false;
    const float s = static_cast<float>((n * szm - sz * sm) / denominator);
    const double c = (sm - s * sz) / n;
    if (!std::isfinite(s) || !std::isfinite(c)) return false;
    slope = s;
    constant = static_cast<float>(c);
    return true;
}

bool RefitRegressionSegments(regression_segments& r, float max_elevation, float nodata,
                             const factor_at_altitude& factor) {
    if (!IsValidValue(r.c[1], nodata)) return false;
    if (r.z1 > 0.0f && r.s[1] != 0.0f)
        RefitSegment(0.0, r.z1, r.s[1], r.c[1], factor);
    else if (r.z2 >= 0.0f)
        RefitSegment(0.0, r.z2, r.s[2], r.c[2], factor);
    if (r.s[3] != 0.0f && max_elevation > r.z2) RefitSegment(r.z2, max_elevation, r.s[3], r.c[3], factor);

    if (r.z1 > 0.0f) {
        // z2 <= z1 leaves no middle segment to join (and z2 == z1 no slope).
        if (r.z2 > r.z1) {
            const double top = static_cast<double>(r.s[3]) * r.z2 + r.c[3];
            const double bottom = static_cast<double>(r.s[1]) * r.z1 + r.c[1];
            r.s[2] = static_cast<float>((top - bottom) / (static_cast<double>(r.z2) - r.z1));
            r.c[2] = static_cast<float>((static_cast<double>(r.s[1]) - r.s[2]) * r.z1 + r.c[1]);
        }
    } else if (std::fabs(r.s[3] - r.s[2]) > 0.0001f) {
        const double z = (static_cast<double>(r.c[2]) - r.c[3]) / (static_cast<double>(r.s[3]) - r.s[2]);
        // Outside the domain's altitudes the meeting point would drop a
        // segment altogether: the old bound stays.
        if (z >= 0.0 && z <= max_elevation) r.z2 = static_cast<float>(z);
    }
    return true;
}

}  // namespace fq
