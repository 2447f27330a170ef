#pragma once
// A substance carried with the water through a single interception layer.
// An evaporating substance leaves with the water, so the storage keeps its
// concentration; any other stays behind as a mass in the storage (mass per
// mm of water times mm), and only the overflow carries part of it away,
// at most at the substance's highest concentration.
#include "surface/interception_layer.h"

namespace fq {

struct interception_tracer_input {
    double inflow = 0.0;  // concentration of the water arriving
    bool evaporating = false;
    bool radioactive = false;
    double decay_per_step = 1.0;  // share left after one step
    double max_conc = 0.0;
};

// stored: the storage's concentration (evaporating) or mass (any other),
// carried from step to step. Returns the concentration of the throughfall.
double InterceptTracer(const interception_tracer_input& in, const interception_layer_result& water, double& stored);

}  // namespace fq
