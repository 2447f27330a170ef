#pragma once
// Overland flow of one cell toward one neighbour: the normal velocity and
// depth of the weighted share of the cell's water spread over one time step,
// flow concentrated in rills where the shear stress reaches the critical
// one, and the limit that lets a cell give away no more than it holds.
#include "lateral/roughness_laws.h"

namespace fq {

struct direction_flow_input {
    double L = 1.0;              // cell size [m], the width of the flow
    double depth = 0.0;          // water depth of the cell [m]
    double step_seconds = 60.0;  // 60 * dt
    double weight = 0.0;         // share of the cell's water in this direction
    double slope = 0.0;          // drop per metre of flow path; <= 0 gives no flow
    double start_velocity = 0.0; // velocity of the previous sub-step [m/s]
    double critical_shear = 0.9; // [N/m2]
    double concentration_factor = 1.0;
    double velocity_max_error = 0.0;  // [m/s]
    int velocity_max_steps = 0;
    const roughness_params* roughness = nullptr;
};

struct direction_flow {
    double v = 0.0;     // [m/s]
    double h = 0.0;     // flow depth [m] (in the rills when concentrated)
    double m = 1.0;     // concentration factor in use
    double flux = 0.0;  // [m3/s]
    double start_velocity = 0.0;  // the velocity the iteration started from
};

direction_flow DirectionFlow(const direction_flow_input& in);

// Scales fluxes 1..8 so that the cell loses at most its water in one time
// step; returns the unlimited sum.
double LimitOutflow(double* flux, double L, double depth, double step_seconds);

}  // namespace fq
