#pragma once
// The control point file of the groundwater model: its header and the six
// values per layer of one step's line.
#include <string>

#include "lateral/gw_grids.h"

namespace fq {

// Bytes of one record as the writer reports them, and the ring's size.
inline int GwControlPointRecordBytes(int layers) { return layers * 24 + 36; }

// "YY\tMM\tDD\tHH\tcontrol_point_fluxes[r][c]" and six column labels per
// layer, with the line feed.
std::string GwControlPointHeader(int row, int col, int layers);

// Marks a neighbour beyond the grid edge.
inline constexpr float kOutsideGrid = -8888.0f;

// values[6(l-1)+1 .. 6l] for layer l: the head of the cell (r, c), of its
// north, east, south and west neighbours, and the cell's baseflow.
void GwControlPointValues(const gw_geometry& g, const gw_layer& layer, float** baseflow, int r, int c,
                          float* values);

}  // namespace fq
