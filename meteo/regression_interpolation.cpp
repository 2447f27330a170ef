/*
 * Evaluates altitude regressions at a point, for one region or as a weighted blend of several, and
 * joins the result with a station interpolation. Missing data travel through as values: the
 * functions return a missing marker instead of failing.
 */
#include "meteo/regression_interpolation.h"

#include "meteo/idw_interpolation.h"

namespace fq {

float RegressionSegmentValue(const float* p, double x, double y, double z, float nodata) {
    const float c1 = p[0], s1 = p[1], z1 = p[2], c2 = p[3], s2 = p[4], z2 = p[5], c3 = p[6], s3 = p[7];
    const float a = p[8], bx = p[9], by = p[10];
    if (c1 < -nodata) return MissingMarker(nodata);
    // segment 3 is tested first, so a value on a bound belongs to segment 2
    int seg = z > z2 ? 3 : (z < z1 ? 1 : 2);
    double base, slope;
    if (a >= -nodata) {
        // The plane replaces c1, and the other segments keep their offset from it: with c1 = 10,
        // c2 = 12 and a plane of 11, segment 2 starts from 13.
        double plane = static_cast<double>(a) + static_cast<double>(bx) * x + static_cast<double>(by) * y;
        base = seg == 1 ? plane : (seg == 2 ? plane - c1 + c2 : plane - c1 + c3);
    } else {
        base = seg == 1 ? c1 : (seg == 2 ? c2 : c3);
    }
    slope = seg == 1 ? s1 : (seg == 2 ? s2 : s3);
    return static_cast<float>(base + slope * z);
}

// The arrays are read from element 1. On equal distance the lower region number wins, and a count
// of 0 returns 1.
int NearestRegion(const double* mean_row, const double* mean_col, int count, double row, double col) {
    int best = 1;
    double best_d2 = 0.0;
    for (int r = 1; r <= count; ++r) {
        double dr = mean_row[r] - row, dc = mean_col[r] - col;
        double d2 = dr * dr + dc * dc;
        if (r == 1 || d2 < best_d2) {
            best = r;
            best_d2 = d2;
        }
    }
    return best;
}

float BlendedRegressionValue(const float* params, const int* region, const float* weight, int layers,
                             double x, double y, double z, float nodata) {
    double sum = 0.0;
    for (int k = 0; k < layers; ++k) {
        if (weight[k] <= 0.0f) continue;
        float v = RegressionSegmentValue(params + region[k] * kRegressionParamCount, x, y, z, nodata);
        // One missing region with a positive weight makes the whole point missing; regions without
        // weight do not matter.
        if (params[region[k] * kRegressionParamCount] < -nodata) return MissingMarker(nodata);
        sum += static_cast<double>(weight[k]) * v;
    }
    // The sum is not divided by the weights, so they must add up to 1.
    return static_cast<float>(sum);
}

// f is the share of i: r = 8, i = 4 and f = 0.25 give 7. If only one value is valid it is used
// alone, and if neither is, i is returned as it stands.
float CombineRegressionIdw(float r, float i, float f, float nodata) {
    bool rv = IsValidValue(r, nodata), iv = IsValidValue(i, nodata);
    if (rv && iv) return (1.0f - f) * r + f * i;
    if (rv) return r;
    return i;
}

}  // namespace fq
