#include "soil/soil_moisture_range.h"

#include <algorithm>

namespace fq {

float SoilMoistureInDepthRange(float top, float bottom, const moisture_column& c, int mode) {
    if (bottom <= 0.0f || top < -0.0001f) return c.nodata;
    double profile = c.profile;
    if (!(profile >= 0.0)) {
        profile = 0.0;
        for (int k = 1; k <= c.layers; ++k) profile += c.thickness[k];
    }
    const double lo = top;
    const double hi = std::min(static_cast<double>(bottom), profile - 1e-8);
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
        if (overlap > 0.0) sum += mode == 1 ? theta[k] * overlap : theta[k] / sat[k] * overlap / (hi - lo);
        upper = lower;
    }
    return static_cast<float>(sum);
}

}  // namespace fq
