/*
 * Finds velocity, depth and hydraulic radius of a rectangular channel by feeding each computed
 * velocity back in as the next guess.
 */
#include "routing/manning_velocity.h"

#include <cmath>

namespace fq {

manning_flow ManningVelocity(float q, float width, float start_velocity, float m, float slope_root, float tolerance,
                             int iteration_limit) {
    manning_flow f;
    float d = start_velocity;
    for (int i = 1;; ++i) {
        const float a = d > 0.0f ? q / d : 0.0f;
        f.depth = a / width;
        const float p = 2.0f * f.depth + width;
        if (p > 0.0f) {
            f.radius = a / p;
            f.velocity = f.radius > 0.0f
                             ? static_cast<float>(m * std::pow(static_cast<double>(f.radius), 0.66667) * slope_root)
                             : 0.0f;
        } else {
            f.radius = 0.0f;
            f.velocity = 0.0f;
        }
        // Tested after the computation, so one round runs even with a limit of 0; depth and radius
        // belong to d, not to the new velocity.
        if (i >= iteration_limit || std::fabs(d - f.velocity) <= tolerance) break;
        d = f.velocity;
    }
    return f;
}

}  // namespace fq
