#pragma once
// Altitude regression for one point: three altitude segments, an optional
// horizontal plane, and the blend of up to three regions near borders.
// Parameters per region: c1 s1 z1 c2 s2 z2 c3 s3 A bx by (11 floats).

#include "meteo/meteo_methods.h"

namespace fq {

inline constexpr int kRegressionParamCount = 11;

// The segment value of one region's parameters at (x, y, z); the missing
// marker -nodata - 1 when c1 is missing.
float RegressionSegmentValue(const float* p, double x, double y, double z, float nodata);

// Region (1..count) whose mean position (mean_row, mean_col, 1..count) is
// nearest to (row, col) in grid units; the first on equal distances.
int NearestRegion(const double* mean_row, const double* mean_col, int count, double row, double col);

// Blend of up to `layers` regions: region[k] (index into params, 11 floats
// each, region 1 at params + 11) and weight[k] for k = 0..layers-1. Layers
// with weight <= 0 are skipped; a used layer with a missing c1 makes the
// result the missing marker.
float BlendedRegressionValue(const float* params, const int* region, const float* weight, int layers,
                             double x, double y, double z, float nodata);

// Idw and regression combined: (1-f) r + f i when both are valid, the
// regression alone when only it is valid, else the idw value.
float CombineRegressionIdw(float r, float i, float f, float nodata);

// The limits of a variable: a value below the lower one takes the lower
// replacement, one above the upper one the upper replacement; inline, as
// it runs once per cell.
inline float Limit(float v, float lower_limit, float upper_limit, float lower_replacement, float upper_replacement) {
    if (v < lower_limit) return lower_replacement;
    if (v > upper_limit) return upper_replacement;
    return v;
}

// Scaling and limits applied to every formed value.
inline float ScaleAndLimit(float v, float scaling, float lower_limit, float upper_limit, float lower_replacement,
                           float upper_replacement) {
    return Limit(v * scaling, lower_limit, upper_limit, lower_replacement, upper_replacement);
}

// Scenario methods 1 and 6 add the scenario value, the others multiply.
inline float ApplyScenario(float v, float s, int scenario_method) {
    return ScenarioAdds(scenario_method) ? v + s : v * s;
}

}  // namespace fq
