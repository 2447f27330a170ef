#include "surface/interception_tracer_layers.h"

#include <algorithm>

namespace fq {

double InterceptTracerLayers(const interception_tracer_input& in, const vegetation_layer* layers,
                             const interception_layer_result* water, double* stored, int n) {
    interception_tracer_input layer = in;
    for (int j = 1; j <= n; ++j) {
        // Bare and empty, the layer is no store: what arrives goes on as it is.
        if (n > 1 && !layers[j].vegetated && water[j].storage_before == 0.0) {
            if (in.radioactive) stored[j] *= in.decay_per_step;
            continue;
        }
        layer.inflow = InterceptTracer(layer, water[j], stored[j]);
    }
    return layer.inflow;
}

double GlacierTracerThroughfall(const interception_tracer_input& in, double w,
                                const interception_layer_state* held, double* stored, int n) {
    double water = w, mass = in.inflow * w;
    for (int j = 1; j <= n; ++j) {
        if (in.radioactive) stored[j] *= in.decay_per_step;
        water += held[j].storage;
        if (in.evaporating) mass += stored[j] * held[j].storage;
    }
    if (!(water > 0.0)) return 0.0;
    if (in.evaporating) {
        for (int j = 1; j <= n; ++j) stored[j] = 0.0;
        return mass / water;
    }
    // Layer by layer from the top, as far as the water can carry it.
    double room = std::max(0.0, water * in.max_conc - std::max(0.0, mass));
    for (int j = 1; j <= n; ++j) {
        const double v = std::min(room, stored[j]);
        if (!(v > 0.0)) continue;
        stored[j] -= v;
        room -= v;
        mass += v;
    }
    return mass / water;
}

interception_tracer_statistic LayeredTracerStatistic(bool evaporating, const interception_layer_state* states,
                                                     const double* stored, int n) {
    if (n == 1) return {states[1].storage, stored[1]};  // untouched by the rounding of a mixture
    interception_tracer_statistic s;
    double held = 0.0;  // evaporating: concentration times water; else mass
    for (int j = 1; j <= n; ++j) {
        s.storage += states[j].storage;
        held += evaporating ? stored[j] * states[j].storage : stored[j];
    }
    if (!evaporating) s.value = held;
    else s.value = s.storage > 0.0 ? held / s.storage : 0.0;
    return s;
}

}  // namespace fq
