#pragma once
// Transmissivities of the faces between neighbouring cells of a layer from
// the heads at the start of the step.
#include "lateral/gw_grids.h"

namespace fq {

// Saturated thickness times conductivity: the full thickness b when the
// head is at or above the layer top, else h - top + b (below 0 when dry).
inline double SaturatedTransmissivity(double h, double top, double b, double k) {
    return h >= top ? k * b : (h - top + b) * k;
}

// The face between a cell (u) and its neighbour (v): their harmonic mean.
// A dry side takes the other side's value when its own conductivity is
// above 0 and the other side conducts, else 0.
double FaceTransmissivity(double u, double v, double k_own, double k_next);

// Tx and Ty of row r: 0 outside the domain and towards a cell outside it
// or beyond the grid edge.
void TransmissivityRow(const gw_geometry& g, gw_layer& layer, int r);

}  // namespace fq
