#pragma once
// Substances carried with the water of one soil column in one sub-step.
// Every tracer has a vector of levels 0..n per cell: level 0 the surface
// (water input, pond), levels 1..n the layers. A tracer that evaporates is
// stored as a concentration; any other as an amount, concentration times
// water [mm], so c · θ_k · 1000 · dz_k in a layer.
#include <vector>

#include "soil/soil_column.h"

namespace fq {

// Below this water content a layer passes nothing of its own.
inline constexpr double kEmptyLayerTheta = 0.001;

struct solute_tracer {
    bool amount = true;        // stored as an amount (the tracer does not evaporate)
    bool radioactive = false;
    double decay_per_substep = 1.0;  // the step's factor to the power 1/n_sub
    double max_conc = 1e30;          // cap of an amount-stored flux per mm of water
};

// The step's factor shared out over its sub-steps, so that the decay over
// a step does not depend on their number.
double DecayPerSubstep(double factor_per_step, int substeps);

// What the transport needs of the sub-step besides the column's fluxes.
struct solute_flows {
    int new_gw_layer = 1;             // G1, the integer groundwater layer after the sub-step
    double surface_runoff_rate = 0.0; // m/s, before ponds and silting-up
    double interflow_rate = 0.0;      // m/s
    double baseflow_rate = 0.0;       // m/s, the column's baseflow summed over the layers
    bool groundwater_model = false;
    double aquifer_below = 0.0;   // m of the aquifer below the profile (groundwater model)
    double theta_aquifer = 0.0;   // its water content in the saturated-zone mixing
};

// The masses leaving a cell in one sub-step. Amount-stored: amounts [c·mm];
// concentration-stored: the concentrations of the flows.
struct solute_outflow {
    double interflow = 0.0;
    double baseflow = 0.0;
    double exfiltration = 0.0;
};

// The thread's own transport record, sized once per row; nothing in the
// cell loop allocates.
struct solute_work {
    void Resize(int layers);
    int n = 0;
    int last_active = 0;
    std::vector<double> available_outflow, outflow_factor, limited_interflow, limited_baseflow,
        limited_exfiltration, limited_q_down;
    std::vector<double> before;  // the tracer's levels before the sub-step's transport
};

// The surface water's substance that went with the macropores' water:
// amount_mm[k] of the water_mm at the surface reached layer k, whose water
// content is now theta[k]. Amount-stored: its share of level 0 moves (at
// most max_conc per mm); concentration-stored: the layer mixes in water of
// level 0's concentration.
void MacroporesIntoLayers(const solute_tracer& t, double* level, const double* amount_mm, const double* theta,
                          const double* dz, int n, double water_mm);

// Water that the surface receives in the sub-step, mixed into level 0.
// water_mm: P + R_s (+ U); pond_mm: the pond before it (0 without ponds).
void MixSurfaceInput(const solute_tracer& t, double& level0, double c_in, double water_mm, double pond_mm);

// Which layers move water and how much of their outflow their own water
// covers; once per sub-step for all tracers.
void LimitOutflows(const soil_column& c, const double* dz, const solute_flows& f, solute_work& w);

// The tracer's transport through the column after LimitOutflows: the layer
// fluxes, the saturated-zone mixing with the groundwater's concentration
// c_gw (updated with the groundwater model) and the decay of every level.
// river: the reach's concentration. The infiltrated share leaves level 0
// here and only here.
void TransportTracer(const soil_column& c, const double* dz, const solute_flows& f, const solute_tracer& t,
                     solute_work& w, double* level, double& c_gw, double river, solute_outflow& out);

// Surface runoff after the transport: its mass (amount-stored, capped) or
// concentration, taken from level 0.
double SurfaceRunoffTracer(const solute_tracer& t, double& level0, double surface_runoff_rate, double F);

// The layers below the integer groundwater layer take the groundwater's
// concentration at a sub-step's start.
void GroundwaterIntoLayers(const soil_column& c, const double* dz, const solute_tracer& t, double* level,
                           double c_gw);

}  // namespace fq
