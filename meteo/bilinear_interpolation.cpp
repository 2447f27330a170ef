/*
 * Blends the values of four corner stations by the point's position between them, leaves
 * incomplete or flat squares to IdwValueAnisotropic, and adds the altitude part to an interpolated
 * residual.
 */
#include "meteo/bilinear_interpolation.h"

namespace fq {

float BilinearValue(const mesh_corners& c, const double* rx, const double* ry, const double* values, int n, double x,
                    double y, float ratio, const idw_settings& s) {
    const auto usable = [&](int k) { return k >= 1 && k <= n && IsValidValue(values[k], s.nodata) ? k : 0; };
    const int ne = usable(c.ne), nw = usable(c.nw), sw = usable(c.sw), se = usable(c.se);
    const auto fallback = [&] { return IdwValueAnisotropic(rx, ry, values, n, x, y, ratio, s); };
    // Four equal corners need no blending and would give a zero width; four zeros mean no usable
    // station.
    if (ne == nw && nw == sw && sw == se) return ne != 0 ? static_cast<float>(values[ne]) : fallback();
    if (ne == 0 || nw == 0 || sw == 0 || se == 0) return fallback();
    const double xs = rx[ne] - rx[nw], ys = ry[sw] - ry[nw];
    if (xs == 0.0 || ys == 0.0) return fallback();
    // Both fractions start at nw: t = 0.25 and u = 0.5 weigh nw and sw 0.375 each, ne and se 0.125
    // each.
    const double t = (x - rx[nw]) / xs, u = (y - ry[nw]) / ys;
    return static_cast<float>((1 - t) * (1 - u) * values[nw] + t * (1 - u) * values[ne] + (1 - t) * u * values[sw] +
                              t * u * values[se]);
}

float ResidualPlusGradient(float residual, float gradient, double z, float nodata) {
    if (!IsValidValue(residual, nodata) || !IsValidValue(gradient, nodata)) return MissingMarker(nodata);
    return static_cast<float>(residual + z * gradient);
}

}  // namespace fq
