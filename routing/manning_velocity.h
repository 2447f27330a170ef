#pragma once
// Mean flow velocity of a rectangular channel section under the
// Manning-Strickler law, found from the discharge by fixed-point iteration.

namespace fq {

struct manning_flow {
    float depth = 0.0f;     // [m]
    float radius = 0.0f;    // hydraulic radius [m]
    float velocity = 0.0f;  // [m/s]
};

// Discharge q [m3/s] through a rectangle of the given width [m], roughness
// m [m^(1/3)/s] and square root of the slope. Starts from start_velocity
// and repeats A = q / v, depth = A / width until two velocities differ by
// at most tolerance or iteration_limit rounds are done. A start velocity
// of 0 (or a discharge of 0) stays 0.
manning_flow ManningVelocity(float q, float width, float start_velocity, float m, float slope_root, float tolerance,
                             int iteration_limit);

}  // namespace fq
