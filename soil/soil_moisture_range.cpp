#include "soil/soil_moisture_range.h"

#include <algorithm>

namespace fq {

namespace {

double Profile(const moisture_column& c) {
    if (c.profile >= 0.0) return c.profile;
    double profile = 0.0;
    for (int k = 1; k <= c.layers; ++k) profile += c.thickness[k];
    return profile;
}

}  // namespace

float SoilMoistureInDepthRange(float top, float bottom, const moisture_column& c, int mode) {
    if (bottom <= 0.0f || top < -0.0001f) return c.nodata;
    const double lo = top;
    const double hi = std::min(static_cast<double>(bottom), Profile(c) - 1e-8);
    if (hi - lo <= 1e-8) return 0.0f;

    double sum = 0.0;
    double upper = 0.0;  // depth of the layer's upper boundary
    const double* const dz = c.thickness;
    const double* const sat = c.theta_sat;
    const float* const theta = c.theta;
    for (int k = 1; k <= c.layers; ++k) {
        // Layers below hi overlap nothing; lo <= hi, so none holds the interval.
        if (upper >= hi) break;
        const double lower = upper + dz[k];
        if (lo > upper + 1e-8 && hi < lower) return static_cast<float>(theta[k] / sat[k]);
        const double overlap = std::min(hi, lower) - std::max(lo, upper);
        if (overlap > 0.0) sum += mode == kMoistureWater ? theta[k] * overlap : theta[k] / sat[k] * overlap / (hi - lo);
        upper = lower;
    }
    return static_cast<float>(sum);
}

root_zone_moisture RootZoneAndProfileMoisture(float root_depth, const moisture_column& c) {
    const auto apart = [&] {
        return root_zone_moisture{SoilMoistureInDepthRange(0.0f, root_depth, c, kMoistureRelative),
                                  SoilMoistureInDepthRange(0.0f, 9999.0f, c, kMoistureWater)};
    };
    const double profile = Profile(c);
    const double lo = 0.0;
    const double hi_root = std::min(static_cast<double>(root_depth), profile - 1e-8);
    const double hi_all = std::min(static_cast<double>(9999.0f), profile - 1e-8);
    // Below, hi_all >= hi_root > lo + 1e-8: the root zone lies in the profile's range.
    if (!(root_depth > 0.0f && root_depth <= 9999.0f) || hi_root - lo <= 1e-8) return apart();

    const double* const dz = c.thickness;
    const double* const sat = c.theta_sat;
    const float* const theta = c.theta;
    double sum_root = 0.0, sum_all = 0.0;
    double upper = 0.0;  // depth of the layer's upper boundary
    // Layers below hi_root overlap the root zone by nothing, which adds nothing.
    for (int k = 1; k <= c.layers; ++k) {
        if (upper >= hi_all) break;
        const double lower = upper + dz[k];
        // An interval inside one layer needs an upper boundary above the surface.
        if (lo > upper + 1e-8) return apart();
        const double th = theta[k];
        const double root = std::min(hi_root, lower) - std::max(lo, upper);
        if (root > 0.0) sum_root += th / sat[k] * root / (hi_root - lo);
        const double all = std::min(hi_all, lower) - std::max(lo, upper);
        if (all > 0.0) sum_all += th * all;
        upper = lower;
    }
    return {static_cast<float>(sum_root), static_cast<float>(sum_all)};
}

}  // namespace fq
