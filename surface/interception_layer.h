#pragma once
// Interception by the vegetation of one cell: a layer holds back its cover's
// share of the water arriving at it up to its capacity, passes the rest on
// as throughfall, and evaporates from what it holds within its potential.
// Layers run from the top; each takes the throughfall of the one above.
// Water in mm per time step; nothing is created or lost: water in plus the
// storage before equals throughfall, evaporation and the storage after.

namespace fq {

// The capacity [mm] of a layer with leaf area index lai: intercep_cap mm per
// unit of leaf area index from the land-use table, sidicke where the table
// gives none (intercep_cap negative).
double InterceptionCapacity(double intercep_cap, double lai, double sidicke);

// The section's methods: what the leaves' water evaporates against.
namespace interception_method {
inline constexpr int kFromTranspiration = 1;  // the potential transpiration, which it takes
inline constexpr int kOwnPotential = 2;       // its own potential, taken from the transpiration up to it
}  // namespace interception_method

// Evaporation from the storage: method 1 within the potential transpiration,
// method 2 within the potential interception evaporation, the transpiration
// then losing at most what it still holds; any other method evaporates
// nothing.
struct interception_layer_input {
    double water = 0.0;     // arriving at the layer
    double cover = 0.0;     // vegetation cover, 0..1
    double capacity = 0.0;  // what the layer can hold
    double pot_interception = 0.0;
    int method = 1;  // interception_method
};

// What a layer holds and may still transpire, carried in and out.
struct interception_layer_state {
    double storage = 0.0;
    double pot_transpiration = 0.0;
};

struct interception_layer_result {
    double storage_before = 0.0;      // at the start of the step
    double intercepted = 0.0;         // cover * water, added to the storage
    double direct_throughfall = 0.0;  // (1 - cover) * water
    double overflow = 0.0;            // what the storage could not hold
    double throughfall = 0.0;         // direct throughfall + overflow
    double evaporation = 0.0;
    double transpiration_taken = 0.0;  // taken off the potential transpiration
};

interception_layer_result InterceptLayer(const interception_layer_input& in, interception_layer_state& state);

// One vegetation layer at a cell. A bare layer (no land use there) holds
// nothing: it passes on what arrives, and anything it still held.
struct vegetation_layer {
    bool vegetated = false;
    double cover = 0.0;
    double capacity = 0.0;
    double pot_interception = 0.0;
};

// The cell's totals: the throughfall of the lowest layer (what reaches the
// ground), the storage and evaporation of all layers, and what the layers
// took off their potential transpiration together.
struct interception_totals {
    double throughfall = 0.0;
    double storage = 0.0;
    double evaporation = 0.0;
    double transpiration_taken = 0.0;
};

// Layers 1..n of the arrays (entry 0 is not used); water arrives at layer 1.
interception_totals InterceptLayers(double water, int method, const vegetation_layer* layers,
                                    interception_layer_state* states, interception_layer_result* results, int n);

}  // namespace fq
