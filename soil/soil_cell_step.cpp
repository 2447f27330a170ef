/*
 * Runs one soil column through a model step by driving a stepper: Begin, then set-up, column
 * iteration and take-over for one sub-step after another until More is false, then End.
 */
#include "soil/soil_cell_step.h"

#include "soil/richards_solver.h"
#include "soil/soil_cell_stepper.h"

namespace fq {

soil_cell_result StepSoilCell(soil_column& c, const soil_type_constants& s, const step_settings& set,
                              const soil_cell_input& in, soil_cell_state& st, float* real_transpiration,
                              std::ostream* messages) {
    soil_cell_stepper step;
    step.Begin(c, s, set, in, st, real_transpiration, messages);
    // The body runs before More is asked, which fits a sub-step count of at least 1.
    do {
        step.SetUpSubstep();
        step.TakeIteration(IterateColumn(c, s, set.column));
    } while (step.More());
    return step.End();
}

}  // namespace fq
