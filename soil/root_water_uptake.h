#pragma once
// Root water uptake of one vegetation layer, its withdrawal from the
// column and the soil evaporation it leaves.
#include "soil/soil_column.h"

namespace fq {

struct uptake_parameters {
    double root_dist = 0.0;      // shape of the root density
    double h_redu_dry = 0.0;     // suction [m] below which dry stress begins
    double t_redu_wet = 1.0;     // share of saturation above which wet stress begins
    double limit_redu_wet = 1.0; // uptake factor at saturation
    double coverage = 1.0;
    double transpiration = 0.0;  // demand [m/s]
    double evaporation = 0.0;    // demand [m/s]
};

// Distributes the demand over the root layers into uptake_per_layer and
// evaporation_per_layer[1] (adding both to uptake_sum_per_layer); raises
// root_depth to dz_1. The number of root layers r.
int RootWaterUptake(soil_column& c, const soil_type_constants& s, const uptake_parameters& p, double& root_depth);

// Takes the uptake of root layers 1..r from θ: above the groundwater layer
// from the layer itself, below it from the saturated layers from the
// groundwater layer down, never below θ(l, s + ψm). The rate taken [m/s].
double WithdrawUptake(soil_column& c, const soil_type_constants& s, int r);

}  // namespace fq
