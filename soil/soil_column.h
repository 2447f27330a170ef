#pragma once
// The working record of one soil column during its sub-steps, one per
// thread and made once: nothing in the hot loop allocates. Rates are m/s,
// positive upward; layers 1..n, entry 0 the surface.
#include <atomic>
#include <vector>

#include "soil/layer_tables.h"

class soil_class;
struct riverflow_record;

namespace fq {

// The soil model's "methode": one iteration per step, or sub-steps bounded
// by the fastest layer above the groundwater layer.
inline constexpr int kFixedStep = 2;
inline constexpr int kDynamicSubsteps = 3;

// Suction [m] at field capacity.
inline constexpr double kFieldCapacitySuction = 3.45;
// Share of saturation above which a layer counts as saturated.
inline constexpr double kSaturatedShare = 0.9995;

// What the column needs of one soil type, with the look-ups it would
// otherwise repeat per iteration done once.
struct soil_type_constants {
    const soil_class* soil = nullptr;
    int n = 0;
    const double* dz = nullptr;
    const double* theta_sat = nullptr;
    const double* theta_res = nullptr;
    const double* ks = nullptr;
    double maxratio = 1000.0;
    double profile = -1.0;  // Σ dz_1..n, summed from the top; negative until made
    layer_tables tables;  // the soil type's look-ups
    // θsat as θ is stored between steps: a layer capped at the table's
    // value would gain or lose its rounding whenever it is stored.
    std::vector<double> theta_sat_stored;
    std::vector<double> theta_fc;            // θ(k, 3.45)
    std::vector<double> theta_at_thickness;  // θ(k, dz_k), the floor of θu
};

soil_type_constants MakeSoilTypeConstants(const soil_class& s, int n);

// The lake method, line 1 of "[lake_model]" (a read int). Any other value
// models lakes and lets no cell exchange with the river or take macropore
// infiltration.
inline constexpr int kLakesOff = 0;  // lake cells are land
// Lake cells holding a pond of 1 mm or more neither exchange with the river
// nor take macropore infiltration.
inline constexpr int kPondedLakes = 1;

// Settings of the model that every column shares.
struct column_settings {
    bool groundwater_model = false;
    int surface_water_interaction = 0;
    bool external_table = false;  // an external groundwater table has been applied
    bool drains = false;
    double k_sat_clay = 0.0;
    double cellsize = 1.0;
    int lake_flag = kLakesOff;  // the lake method, see kLakesOff
};

// A cell's river reach and the share of it that the cell has taken.
struct river_cell {
    double depth = 0.0;  // of the bed below the surface [m]
    double width = 0.0;  // [m]
    double kolmation = 0.0;  // leakage of the bed [1/s]
    // The reach's record when the cell may re-infiltrate, else null.
    riverflow_record* record = nullptr;
    // Taken from the record in this sub-step, as a mean over the step [m3/s].
    double reserved = 0.0;
};

struct soil_column {
    explicit soil_column(int layers = 0, int vegetation_layers = 1) { Resize(layers, vegetation_layers); }
    void Resize(int layers, int vegetation_layers);
    // Zeroes the boundary fluxes and sets the iteration's contents to θ.
    void StartSubstep();
    // The cell's elevations g_0..g_n, and the layers' centres and
    // thicknesses they give, which every iteration reads.
    void SetElevations(const float* elevations);

    int n = 0;
    // The cell: elevations g_0..g_n (g_0 the surface), set by SetElevations
    // with the centres and spans they give; θ and the heads.
    const float* g = nullptr;
    std::vector<double> centre, span;  // (g_k-1 + g_k) / 2 and g_k-1 - g_k, layers 1..n
    unsigned long elevations_set = 0;  // counts SetElevations: the lanes keep what has not changed
    std::vector<double> theta, h, q;
    float groundwater_level = 1.0f;  // G
    float groundwater_distance = 0.0f;
    double dt = 0.0;  // sub-step [s]
    double F = 0.0;   // m/s to mm per sub-step

    std::vector<double> theta_start, theta_mid, theta_work, suction_start;
    int suction_start_last = 0;  // suction_start holds layers 1..this in the sub-step
    std::vector<double> interflow_per_layer, river_inflow_per_layer, exfiltration_per_layer;
    std::vector<double> gw_inflow_per_layer, baseflow_per_layer;  // gw_inflow[0]: to the surface
    std::vector<double> uptake_per_layer, evaporation_per_layer, root_fraction, root_density;
    std::vector<double> uptake_sum_per_layer;  // entry 0 the soil evaporation
    std::vector<double> drain_share;           // drains' share of the layer's interflow

    double input_rate = 0.0;
    int deepest_root_layer = 1;
    int clay_layer = 0;
    double psi_mean = 0.0;  // mean suction of the last head computation
    double river_infiltration_rate = 0.0;
    double exfiltration_rate = 0.0;
    std::vector<double> macropore_per_layer;  // capacity of the macropores [m/s]
    int substeps = 1;
    // What the solver did over the record's life, for the benchmarks.
    long iterations_done = 0;
    long bisection_rounds = 0;

    // Per cell, set before the sub-steps.
    river_cell river;
    bool lake_cell = false;  // a "lake_codes" value
    double pond = 0.0;       // [mm]

    // Per cell, set before the iteration.
    double channel_density = 0.0;
    double tan_beta = 0.0;
    int drainage_level = -1;
    double drain_spacing = 0.0;

    // θ at the land use's dry limit per layer, kept while the soil type
    // and the limit stay: a search per layer and sub-step otherwise.
    struct dry_limit {
        const soil_class* soil = nullptr;
        double suction = 0.0;
        int layers = 0;  // 1..layers hold θ
        std::vector<double> theta;
    } dry;

    // The root layers of the cell's vegetation layers, as their first
    // sub-step found them: the later ones take the same elevations, root
    // depth and distribution.
    struct root_layers {
        bool valid = false;
        unsigned long elevations = 0;  // elevations_set when found
        double depth = 0.0, distribution = 0.0;
        int layers = 0;  // 1..layers hold the root fraction and density
        std::vector<double> fraction, density;
    };
    std::vector<root_layers> roots;  // one per vegetation layer
    int next_root_slot = 0;

    std::vector<float> pot_transpiration, real_transpiration;  // vegetation layers 0..nveg [mm]
    std::vector<double> transpiration_sum;                     // over the step's sub-steps
};

inline int IntegerLayer(float G) { return static_cast<int>(G); }

// Zeroes v[from..to] by plain stores, a pair of levels per store. The
// fence emits no instruction but keeps the compiler from making the loop a
// memset call, which costs more than the few stores of a column.
inline void ZeroLevels(double* v, int from, int to) {
    int k = from;
    for (; k < to; k += 2) {
        v[k] = 0.0;
        v[k + 1] = 0.0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    if (k == to) v[k] = 0.0;
}

}  // namespace fq
