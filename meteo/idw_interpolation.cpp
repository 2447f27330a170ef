#include "meteo/idw_interpolation.h"

#include <cmath>

namespace fq {

namespace {

// The 1/d and 1/d^2 paths avoid pow; the squared path also avoids sqrt.
template <int Code>
inline double Weight(double d2, const idw_settings& s) {
    if constexpr (Code == 2000) {
        if (d2 == 0.0) d2 = 1.0;
        return d2 <= s.maximum_distance ? 1.0 / d2 : 0.0;
    } else if constexpr (Code == 1000) {
        double d = d2 == 0.0 ? 1.0 : std::sqrt(d2);
        return d <= s.maximum_distance ? 1.0 / d : 0.0;
    } else {
        double d = d2 <= 0.0 ? 1.0 : std::sqrt(d2);
        return d <= s.maximum_distance ? std::pow(d, -static_cast<double>(s.weight)) : 0.0;
    }
}

// The weighting is chosen once per call, not per station.
template <int Code>
inline float IdwOf(const double* sx, const double* sy, const double* values, int n, double x, double y,
                   double ratio, const idw_settings& s) {
    float sum = 0.0f;
    double weighted = 0.0;
    for (int k = 1; k <= n; ++k) {
        if (!IsValidValue(values[k], s.nodata)) continue;
        double dx = (sx[k] - x) * ratio, dy = sy[k] - y;
        double w = Weight<Code>(dx * dx + dy * dy, s);
        if (w > 0.0) {
            sum += static_cast<float>(w);
            weighted += w * values[k];
        }
    }
    if (sum == 0.0f) return MissingMarker(s.nodata);
    return static_cast<float>(weighted / sum);
}

inline float Idw(const double* sx, const double* sy, const double* values, int n, double x, double y,
                 double ratio, const idw_settings& s) {
    if (n <= 0) return MissingMarker(s.nodata);
    if (s.weight_code == 2000) return IdwOf<2000>(sx, sy, values, n, x, y, ratio, s);
    if (s.weight_code == 1000) return IdwOf<1000>(sx, sy, values, n, x, y, ratio, s);
    return IdwOf<0>(sx, sy, values, n, x, y, ratio, s);
}

}  // namespace

float IdwValue(const double* sx, const double* sy, const double* values, int n, double x, double y,
               const idw_settings& s) {
    return Idw(sx, sy, values, n, x, y, 1.0, s);
}

float IdwValueAnisotropic(const double* rx, const double* ry, const double* values, int n, double x,
                          double y, float ratio, const idw_settings& s) {
    return Idw(rx, ry, values, n, x, y, ratio, s);
}

float ThiessenValue(const double* sx, const double* sy, const double* values, int n, double x, double y,
                    float nodata) {
    float minimum = 1e20f;
    float result = MissingMarker(nodata);
    for (int k = 1; k <= n; ++k) {
        if (!IsValidValue(values[k], nodata)) continue;
        double dx = sx[k] - x, dy = sy[k] - y;
        float d2 = static_cast<float>(dx * dx + dy * dy);
        if (d2 <= minimum) {
            minimum = d2;
            result = static_cast<float>(values[k]);
        }
    }
    return result;
}

float FirstValidValue(const double* values, int n, float nodata) {
    for (int k = 1; k <= n; ++k)
        if (IsValidValue(values[k], nodata)) return static_cast<float>(values[k]);
    return MissingMarker(nodata);
}

}  // namespace fq
