#pragma once
// The substances of one soil cell over its sub-steps: the input at the
// surface, the transport through the column, the surface runoff with its
// pond and silting-up shares, and what leaves the cell with every runoff
// component over the step. One record per thread, sized once.
#include <vector>

#include "soil/solute_transport.h"

namespace fq {

struct cell_tracer {
    solute_tracer form;
    double decay_per_step = 1.0;  // radioactive: the share left after a model step
    float* stack = nullptr;  // the cell's levels 0..n in the tracer's stack
    double c_in = 0.0;       // concentration of the water input
    bool siltingup = false;  // the tracer has a silting-up flux grid
    double c_siltingup = 0.0;
    float* c_gw = nullptr;  // groundwater's top-layer concentration; null without the groundwater model
    double river = 0.0;     // concentration of the cell's river reach
    std::vector<double> level;  // 0..n over the sub-steps
    // Over the step: amounts [c·mm] (amount-stored) or concentration ×
    // water (concentration-stored), and the water [mm] they left with.
    double qd = 0.0, qi = 0.0, bf = 0.0, ex = 0.0;
    double qd_water = 0.0, qi_water = 0.0, bf_water = 0.0, ex_water = 0.0;
};

struct cell_tracers {
    void Resize(int count, int layers);
    int count = 0;
    std::vector<cell_tracer> tracers;  // 0..count-1
    solute_work work;
    bool groundwater_model = false;
    double aquifer_below = 0.0;  // m of aquifer below the profile
    double theta_aquifer = 0.0;
    std::vector<double> macropore_mm;  // 0..n: the sub-step's macropore water per layer
};

// What the sub-step's water did at the surface, for the transport.
struct tracer_substep {
    double surface_runoff_rate = 0.0;  // m/s: water left at the surface after infiltration
    double interflow_rate = 0.0;       // m/s
    double siltingup_mm = 0.0;         // silting-up water running off directly
    bool ponds = false;
    double pond_overflow_mm = 0.0;     // with ponds: the surface water that ran off
};

// The step's start: levels from the stack, sums zeroed, the decay shared
// out over the sub-steps.
void StartCellTracers(cell_tracers& t, int n, int substeps);

// The sub-step's start with the groundwater model: the layers below the
// groundwater layer take the groundwater's concentration.
void TracersIntoSubstep(cell_tracers& t, const soil_column& c, const double* dz);

// The macropores took t.macropore_mm of the water_mm at the surface into
// the layers: their substance goes with it.
void TracersIntoMacropores(cell_tracers& t, const soil_column& c, const double* dz, double water_mm);

// Water [mm] arriving at the surface, mixed with the pond [mm] already there.
void TracersSurfaceInput(cell_tracers& t, double water_mm, double pond_mm);

// The transport of every tracer after the column's water has moved, then
// its surface runoff.
void TransportCellTracers(cell_tracers& t, const soil_column& c, const double* dz, const tracer_substep& s);

// What leaves the cell with one runoff component in the step: the amount
// (amount-stored) or the concentration (concentration-stored).
struct tracer_runoff {
    float qd = 0.0f, qi = 0.0f;
    float baseflow = 0.0f;  // concentration of the baseflow (exfiltration with the groundwater model)
};

// The step's end: every tracer's levels back into its stack.
void EndCellTracers(cell_tracers& t, int n);

// What tracer t sent off with the runoff components in the step.
tracer_runoff CellTracerRunoff(const cell_tracer& t, bool groundwater_model);

}  // namespace fq
