#pragma once
// The row kernels of a groundwater step around the head solution: leakage
// between the layers, the start heads, Darcy flows between the cells and the
// count of turning heads.
#include "lateral/gw_grids.h"

namespace fq {

// Leakage from the layer below into `upper` of row r: the leakage
// coefficient times the head difference, capped at 1 m either way; 0
// outside the domain.
void LeakageRow(const gw_geometry& g, gw_layer& upper, const gw_layer& lower, int r);

// Heads at the start of the step in row r: the old heads become the
// old-old heads; layer 1 (a surface given) takes the surface plus the
// soil model's groundwater distance and, with ponds, the ponding depth
// [mm], lower layers keep their heads.
struct gw_start_heads {
    float** elevation = nullptr;  // layer 1 only
    float** distance = nullptr;
    float** ponding = nullptr;  // null: no ponds
};
void StartHeadsRow(const gw_geometry& g, gw_layer& layer, const gw_start_heads* surface, int r);

// Darcy flows of row r across every face whose two cells are in the
// domain, positive to the east and the south; nodata where the neighbour
// is outside the domain or beyond the grid edge.
void FlowRow(const gw_geometry& g, gw_layer& layer, int r);

// Cells whose head turned: it moved more than e one way in the previous
// step and more than e the other way in this one.
struct gw_oscillations {
    long long count = 0;
    double amplitude_sum = 0.0;
    double amplitude_max = 0.0;
};
gw_oscillations OscillationsRow(const gw_geometry& g, const gw_layer& layer, double e, int r);

}  // namespace fq
