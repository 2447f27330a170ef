#pragma once
// The fixed-point iteration of one soil column's water movement in a
// sub-step: heads from the water contents, Darcy fluxes with interflow and
// drains, the correction that keeps two heads from crossing, the balancing
// of layers that leave their physical range and the new water contents.
#include "soil/soil_column.h"

namespace fq {

// The iteration's stopping rule, one for the column alone and for the
// lanes: the largest change of a layer's content [m3/m3] at most
// kIterationTolerance, or kLateIterationTolerance once more than
// kLateIterationFrom iterations went by; at most kMaxIterations. The
// balancing makes at most kBalancingPasses passes over the layers.
inline constexpr double kIterationTolerance = 1e-5;
inline constexpr double kLateIterationTolerance = 5e-5;
inline constexpr int kLateIterationFrom = 20;
inline constexpr int kMaxIterations = 100;
inline constexpr int kBalancingPasses = 10;

// K (h1 - h2) / (-(dz1 + dz2) / 2): downward flow (h1 > h2) is negative.
inline double DarcyFlux(double k, double h1, double h2, double dz1, double dz2) {
    return k * (h1 - h2) / (-(dz1 + dz2) / 2.0);
}

// The deepest layer each operation works on; the start layer extends
// downward over layers with river inflow or exfiltration.
int ExtendedLayer(const soil_column& c, int start);
int HeadsLastLayer(const soil_column& c);
int FluxesLastInterface(const soil_column& c);
// BalanceLayerWater and UpdateTheta share one range, so that no layer with
// a non-zero term goes unbalanced or un-updated.
int BalanceLastLayer(const soil_column& c);

void CalcHydraulicHeads(soil_column& c, const soil_type_constants& s, int iteration);
void CalcFluxes(soil_column& c, const soil_type_constants& s, const column_settings& set);
double AdjustInterfaceFlux(soil_column& c, const soil_type_constants& s, int k);
void BalanceLayerWater(soil_column& c, const soil_type_constants& s, const column_settings& set,
                       int passes = kBalancingPasses);
// The iteration error; iteration counts from 1.
double UpdateTheta(soil_column& c, const soil_type_constants& s, int iteration);

// The whole iteration of a sub-step; the number of iterations it took
// (kMaxIterations when it did not converge).
int IterateColumn(soil_column& c, const soil_type_constants& s, const column_settings& set);

}  // namespace fq
