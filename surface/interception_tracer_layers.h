#pragma once
// A substance carried with the water down the vegetation layers of a cell:
// each layer by the rules of a single one, fed with the outflow of the layer
// above, so the lowest layer's outflow goes with the water that reaches the
// ground.
#include "surface/interception_layer.h"
#include "surface/interception_tracer.h"

namespace fq {

// Layers 1..n of the arrays (entry 0 is not used), with water[j] what the
// water did in layer j this step. in.inflow is the concentration arriving at
// layer 1. stored[j]: the layer's concentration (evaporating) or mass (any
// other), carried from step to step. With several layers, a layer without
// vegetation that holds no water passes what arrives unchanged. Returns the
// concentration of the lowest layer's throughfall.
double InterceptTracerLayers(const interception_tracer_input& in, const vegetation_layer* layers,
                             const interception_layer_result* water, double* stored, int n);

// On ice nothing is intercepted: the water w arriving and what the layers
// held at the start (held[j].storage) come down together, and with them
// their substance. An evaporating substance leaves the layers empty; any
// other carries its mass at most at max_conc of the water coming down, the
// rest waiting in the layers for later water. Returns the concentration of
// the water coming down (0 when none does).
double GlacierTracerThroughfall(const interception_tracer_input& in, double w,
                                const interception_layer_state* held, double* stored, int n);

// What a cell's storage adds to a tracer's zone statistics: the water it
// weighs with (evaporating tracers) and the value.
struct interception_tracer_statistic {
    double storage = 0.0;
    double value = 0.0;
};

// Over layers 1..n with their storages after the step: the water of all
// layers; an evaporating tracer's concentration of that water (the layers'
// concentrations weighted by their water, 0 without any), any other's mass
// held by all layers. Masses add up: a mean of the layers' masses would
// count two full layers as one, and weighted by water it would drop the
// mass a layer keeps after its water evaporated. A single layer gives its
// own storage and value.
interception_tracer_statistic LayeredTracerStatistic(bool evaporating, const interception_layer_state* states,
                                                     const double* stored, int n);

}  // namespace fq
