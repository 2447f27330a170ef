/*
 * Settles one step's water in the vegetation layers of a cell. InterceptLayers hands each layer's
 * throughfall to the next one down, while InterceptLayer fills, spills and evaporates a single
 * layer, changing its state in place. The results keep the parts that InterceptTracer needs later.
 */
#include "surface/interception_layer.h"

#include <algorithm>

namespace fq {

double InterceptionCapacity(double intercep_cap, double lai, double sidicke) {
    // A capacity of 0 counts as given. With -1, sidicke 0.35 and lai 4 the layer holds 1.4 mm.
    return (intercep_cap < 0.0 ? sidicke : intercep_cap) * lai;
}

interception_layer_result InterceptLayer(const interception_layer_input& in, interception_layer_state& state) {
    interception_layer_result r;
    r.storage_before = state.storage;
    r.intercepted = in.cover * in.water;
    r.direct_throughfall = (1.0 - in.cover) * in.water;
    r.throughfall = r.direct_throughfall;
    // Spilling comes before evaporation, so evaporation makes no room for this step's water.
    // Storage 0.5, capacity 1, cover 0.5 and water 4 give 2 intercepted, 1.5 overflow and 3.5
    // throughfall.
    state.storage += r.intercepted;
    if (state.storage > in.capacity) {
        r.overflow = state.storage - in.capacity;
        r.throughfall += r.overflow;
        state.storage = in.capacity;
    }
    if (in.method == interception_method::kFromTranspiration) {
        r.evaporation = std::min(state.storage, state.pot_transpiration);
        r.transpiration_taken = r.evaporation;
    } else if (in.method == interception_method::kOwnPotential) {
        r.evaporation = std::min(state.storage, in.pot_interception);
        // Capped so that the potential transpiration does not turn negative: evaporating 0.8
        // against 0.3 left takes 0.3.
        r.transpiration_taken = std::min(r.evaporation, state.pot_transpiration);
    }
    state.pot_transpiration -= r.transpiration_taken;
    state.storage -= r.evaporation;
    return r;
}

interception_totals InterceptLayers(double water, int method, const vegetation_layer* layers,
                                    interception_layer_state* states, interception_layer_result* results, int n) {
    interception_totals t;
    double arriving = water;
    for (int j = 1; j <= n; ++j) {
        const vegetation_layer& v = layers[j];
        // Made anew for each layer, so a bare one does not inherit the cover or capacity of the
        // layer above.
        interception_layer_input in;
        in.water = arriving;
        in.method = method;
        // A bare layer is one without cover or capacity: all passes.
        if (v.vegetated) {
            in.cover = v.cover;
            in.capacity = v.capacity;
            in.pot_interception = v.pot_interception;
        }
        results[j] = InterceptLayer(in, states[j]);
        arriving = results[j].throughfall;
        t.storage += states[j].storage;
        t.evaporation += results[j].evaporation;
        t.transpiration_taken += results[j].transpiration_taken;
    }
    t.throughfall = arriving;
    return t;
}

}  // namespace fq
