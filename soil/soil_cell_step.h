#pragma once
// One model time step of one soil column: its sub-steps with root water
// uptake and soil evaporation, the iteration of the water movement, the
// groundwater table and the runoff components, summed over the step.
#include <ostream>
#include <vector>

#include "soil/soil_cell_tracers.h"
#include "soil/soil_column.h"

namespace fq {

struct vegetation_input {
    bool valid = false;  // land use not nodata
    float root_dist = 0.0f, h_redu_dry = 0.0f, t_redu_wet = 1.0f, limit_redu_wet = 1.0f;
    float root_depth = 0.0f;
    float coverage = 0.0f;
};

struct soil_cell_input {
    explicit soil_cell_input(int vegetation_layers = 1)
        : pot_transpiration(static_cast<std::size_t>(vegetation_layers) + 1, 0.0f),
          vegetation(static_cast<std::size_t>(vegetation_layers) + 1) {}
    float water_input = 0.0f;  // mm per step
    bool has_snow = false;
    float snow_solid = 0.0f;  // mm
    float snow_runoff_fraction = 0.0f;
    float pot_evaporation = 0.0f;               // mm per step
    std::vector<float> pot_transpiration;       // vegetation layers 0..nveg, mm per step
    std::vector<vegetation_input> vegetation;   // 1..nveg
    float Q0 = 0.0f;
    float inverse_recession = 0.0f;
    float channel_density = 0.0f;
    float tan_beta = 0.0f;
    int drainage_level = -1;
    float drain_spacing = 0.0f;
    float siltingup = 0.0f;   // silting-up water [mm per step]
    float max_pond = 0.0f;    // "max_ponding_storage" [mm], with ponds
    float clay_depth = 0.0f;  // [m]; 0 or below: no clay layer
    bool lake_cell = false;
    bool irrigation_from_groundwater = false;
    river_cell river;
    int row = 0, column = 0;  // for messages
};

// The cell's state, carried from step to step.
struct soil_cell_state {
    const float* g = nullptr;  // levels 0..n
    float* theta = nullptr;
    float* heads = nullptr;
    float* q_down = nullptr;
    float groundwater_level = 1.0f;
    float groundwater_distance = 0.0f;
    float theta_u = 0.0f;
    float baseflow = 0.0f;  // in: rate [m/s]; out: mm supplied in the step
    float pond = 0.0f;      // "ponding_storage" [mm], with ponds
    // The cell's substances, filled by the caller; null without tracers.
    cell_tracers* tracers = nullptr;
};

// Sums over the step [mm].
struct soil_cell_result {
    float directflow = 0.0f, interflow = 0.0f, drainage = 0.0f;
    float recharge = 0.0f, percolation = 0.0f, uprise = 0.0f;
    float infiltration_excess = 0.0f, total_infiltration = 0.0f;
    float real_evaporation = 0.0f;
    float macropore = 0.0f;
    float river_infiltration = 0.0f, river_exfiltration = 0.0f;
    float irrigation = 0.0f;  // groundwater delivered to a cell irrigated from it
    float sb_1 = 0.0f, sb_2 = 0.0f, mean_theta = 0.0f, root = 0.0f;
    int substeps = 1;
    int iterations = 0;  // of the last sub-step
};

// What the silting-up grid is to the column.
enum class siltingup_water { none, direct_runoff, water_input };

struct step_settings {
    column_settings column;
    bool ponds = false;
    siltingup_water siltingup = siltingup_water::none;
    int methode = kFixedStep;
    double dt_minutes = 60.0;
    double min_dynamic_step = 0.0;  // s
    float nodata = -9999.0f;
};

// The sub-steps of a cell: 1 for kFixedStep; for kDynamicSubsteps bounded by the
// fastest layer above the groundwater layer.
// The first layer whose cumulated thickness reaches the clay depth (n
// when none does); 0 without a clay depth above 0.
int ClayLayer(const soil_type_constants& s, float clay_depth);

int SubstepCount(const soil_type_constants& s, const step_settings& set, float water_input, const float* theta,
                 float groundwater_level);

// real_transpiration receives the sums per vegetation layer 0..nveg (entry
// 0: all of them and the soil evaporation). A negative θ_1 after the soil
// evaporation is reported on messages, which no other thread writes to
// meanwhile (the row loop hands each row a buffer of its own).
soil_cell_result StepSoilCell(soil_column& c, const soil_type_constants& s, const step_settings& set,
                              const soil_cell_input& in, soil_cell_state& st, float* real_transpiration,
                              std::ostream* messages);

}  // namespace fq
