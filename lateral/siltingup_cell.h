#pragma once
// One cell's step of the silting-up model: the rain's kinetic energy on the
// uncovered soil accumulates since the last long enough rain pause and
// lowers the infiltration capacity of the surface; the water input above
// that capacity leaves the cell as direct runoff.
namespace fq {

// What the cell's soil type fixes.
struct siltingup_soil {
    double final_capacity = 0.0;      // fc [mm/h]
    double disposition_factor = 0.0;  // see DispositionFactor
};

struct siltingup_cell_input {
    double water_input = 0.0;      // P [mm per step]
    double surface_storage = 0.0;  // S [mm] at the start of the step
    double time_step = 60.0;       // minutes
    // Residue coverage plus vegetation coverage degree (capped at 1 here).
    double cover = 0.0;
    siltingup_soil soil;
    // Whether the land use has a tillage list, and the days since the
    // last tillage (DaysSinceTillage) when it has.
    bool tilled = false;
    double days_since_tillage = 0.0;
    double min_rain_pause = 0.0;  // ParA of the zone [days]
};

// Carried from step to step.
struct siltingup_cell_state {
    double rain_pause = 0.0;      // days
    double kinetic_energy = 0.0;  // J/m2 since the last rain pause
};

// P + S at the start of the step equals water_passed_on + direct_runoff;
// the storage then holds P + S.
struct siltingup_cell_result {
    double water_passed_on = 0.0;  // what may infiltrate [mm]
    double surface_storage = 0.0;  // mm
    double direct_runoff = 0.0;    // QDSU [mm]
    double disposition = 0.0;      // SDISP [-]
    double days_since_tillage = 0.0;
};

siltingup_cell_result StepSiltingUpCell(const siltingup_cell_input& in, siltingup_cell_state& state);

}  // namespace fq
