#pragma once
// One cell's model step taken apart at the column's iteration, so that the
// iteration can run elsewhere (side by side with other cells' columns):
// Begin, then per sub-step SetUpSubstep, the iteration of the column, and
// TakeIteration, while More; End gives the step's sums. Between
// SetUpSubstep and TakeIteration the stepper touches neither the column
// nor the cell's state.
#include <ostream>

#include "soil/groundwater_table.h"
#include "soil/macropore_infiltration.h"
#include "soil/soil_cell_step.h"

namespace fq {

class soil_cell_stepper {
public:
    // Everything before the first sub-step: the column from the cell's
    // state, the sub-steps, the sums zeroed. The arguments must outlive End.
    void Begin(soil_column& c, const soil_type_constants& s, const step_settings& set, const soil_cell_input& in,
               soil_cell_state& st, float* real_transpiration, std::ostream* messages);
    // The next sub-step up to its iteration: the input, the pond, the
    // macropores, the uptake and θ copied for the iteration.
    void SetUpSubstep();
    // The sub-step after its iteration took this many steps: river
    // infiltration, the groundwater table, runoff, tracers and the sums.
    void TakeIteration(int iterations);
    bool More() const { return sub_ < substeps_; }
    // Everything after the last sub-step: the cell's state and the sums.
    soil_cell_result End();

private:
    // Sums over the step in double: a step may have many sub-steps.
    struct step_sums {
        double drainage, directflow, interflow, recharge, percolation, uprise;
        double real_evaporation, excess, infiltration, macropore;
        double river_in, river_out, irrigation;
        double baseflow_supplied;
    };
    // What the set-up of a sub-step leaves for the rest of it [mm].
    struct substep_carry {
        double snow_runoff;  // input over snow running off directly
        double siltingup;    // silting-up water not yet given to the surface
        double macropore;    // into the macropores
        double evaporation;  // of the soil
    };

    // Begin sets every member: a stepper made per cell costs no zeroing.
    soil_column* c_;
    const soil_type_constants* s_;
    const step_settings* set_;
    const soil_cell_input* in_;
    soil_cell_state* st_;
    float* real_transpiration_;
    std::ostream* messages_;
    cell_tracers* tracers_;  // null without substances
    int nveg_;
    int substeps_;
    int sub_;  // sub-steps set up
    int iterations_;  // of the last sub-step
    double root_depth_;
    step_sums sums_;
    substep_carry carry_;
    groundwater_cell gw_;
    macropore_input macro_;
};

}  // namespace fq
