#pragma once
// The pond on a cell's surface within a sub-step: it meets the vegetation's
// transpiration demand before the soil does, and what the soil does not
// take stays in it up to its capacity; only the overflow runs off.

namespace fq {

// Takes the demand [mm] from the pond as far as it holds water; lowers
// both by what was taken and returns it.
double TakeTranspirationFromPond(double& pond, double& demand);

struct pond_outflow {
    double pond = 0.0;    // [mm] left at the end of the sub-step
    double runoff = 0.0;  // [mm] the overflow
};

// water: the pond with the sub-step's input, less the infiltration (matrix
// and macropores), plus groundwater reaching the surface [mm].
pond_outflow PondOverflow(double water, double capacity);

}  // namespace fq
