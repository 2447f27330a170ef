#pragma once
// Input above an intensity threshold that bypasses the matrix through the
// macropores straight into the layers above the macropore depth.

namespace fq {

struct macropore_input {
    int n = 0;                        // layers
    const double* dz = nullptr;       // layers 1..n [m]
    const double* theta_sat = nullptr;
    double threshold = 0.0;  // PMacroThresh [m/s]
    double capacity = 0.0;   // MacroCapacity [m/s]
    double depth = 0.0;      // MacroDepth [m]
    double reduction = 1.0;  // CapacityRedu per metre of depth
    double F = 0.0;          // m/s to mm per sub-step
};

// Fills the macropore layers from the deepest upward, each at most to
// saturation and to its capacity: raises theta, lowers input_rate [m/s] by
// the same water and writes each layer's capacity [m/s] into capacity_per_layer
// (levels 0..n, 0 below the macropores). The water moved [mm]; with
// amount_per_layer, that of each layer (levels 0..n) [mm].
double MacroporeInfiltration(const macropore_input& in, double& input_rate, double* theta,
                             double* capacity_per_layer, double* amount_per_layer = nullptr);

}  // namespace fq
