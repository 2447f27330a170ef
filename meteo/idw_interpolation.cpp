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

// Cells at once, in blocks: the lanes of a block are cells, and each
// cell meets the stations in station order with the arithmetic of IdwOf,
// so its value is the same to the bit.
constexpr int kBlock = 16;

template <int Code, bool Scaled>
inline __attribute__((always_inline)) void IdwBlock(const double* sx, const double* sy, const double* values,
                                                     int n, const float* x, const float* y, int count,
                                                     double ratio, const idw_settings& s, float* out) {
    const double radius = s.maximum_distance;
    const float missing = MissingMarker(s.nodata);
    double cx[kBlock], cy[kBlock], weighted[kBlock];
    float sum[kBlock];
    for (int b = 0; b < kBlock; ++b) {
        // Lanes past the row's end repeat its last cell.
        const int j = b < count ? b : count - 1;
        cx[b] = x[j];
        cy[b] = y[j];
        weighted[b] = 0.0;
        sum[b] = 0.0f;
    }
    for (int k = 1; k <= n; ++k) {
        if (!IsValidValue(values[k], s.nodata)) continue;
        const double px = sx[k], py = sy[k], v = values[k];
#pragma omp simd
        for (int b = 0; b < kBlock; ++b) {
            double dx = px - cx[b];
            if constexpr (Scaled) dx *= ratio;
            const double dy = py - cy[b];
            const double d2 = dx * dx + dy * dy;
            // Every operation runs on every lane and a select keeps the
            // result, so that the loop has no branch to stop vectorising.
            // The weight 1 / q is never 0, so in reach is where it counts.
            const double q = Code == 2000 ? (d2 == 0.0 ? 1.0 : d2) : (d2 == 0.0 ? 1.0 : std::sqrt(d2));
            const double w = 1.0 / q;
            const bool in_reach = q <= radius;
            const float wf = static_cast<float>(w);
            const double wv = w * v;
            // Adding zero where the scalar form skips leaves both sums as
            // they are (neither can be -0).
            sum[b] += in_reach ? wf : 0.0f;
            weighted[b] += in_reach ? wv : 0.0;
        }
    }
    for (int b = 0; b < count && b < kBlock; ++b)
        out[b] = sum[b] == 0.0f ? missing : static_cast<float>(weighted[b] / sum[b]);
}

// Processors with wider vectors get a copy of their own, chosen at load
// time; the build itself stays for any x86-64. clang clones no function
// templates (the fuzz build): one copy there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FQ_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FQ_WIDE_VECTORS
#endif

template <int Code, bool Scaled>
FQ_WIDE_VECTORS void IdwCells(const double* sx, const double* sy, const double* values, int n, const float* x,
                              const float* y, int count, double ratio, const idw_settings& s, float* out) {
    for (int j = 0; j < count; j += kBlock)
        IdwBlock<Code, Scaled>(sx, sy, values, n, x + j, y + j, count - j, ratio, s, out + j);
}

}  // namespace

void IdwRow(const double* sx, const double* sy, const double* values, int n, const float* x, const float* y,
            int first, int last, float ratio, const idw_settings& s, float* out) {
    if (last < first) return;
    const int count = last - first + 1;
    x += first;
    y += first;
    out += first;
    if (n <= 0 || (s.weight_code != 2000 && s.weight_code != 1000)) {
        // No stations, or a weight that needs pow: cell by cell.
        for (int j = 0; j < count; ++j) out[j] = Idw(sx, sy, values, n, x[j], y[j], ratio, s);
        return;
    }
    const bool scaled = ratio != 1.0f;
    if (s.weight_code == 2000) {
        if (scaled)
            IdwCells<2000, true>(sx, sy, values, n, x, y, count, ratio, s, out);
        else
            IdwCells<2000, false>(sx, sy, values, n, x, y, count, ratio, s, out);
    } else if (scaled) {
        IdwCells<1000, true>(sx, sy, values, n, x, y, count, ratio, s, out);
    } else {
        IdwCells<1000, false>(sx, sy, values, n, x, y, count, ratio, s, out);
    }
}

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
