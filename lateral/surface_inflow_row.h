#pragma once
// What one row of cells takes in a sub-step from the neighbours of its
// zone and what it gives: per cell the fluxes the neighbours send toward
// it, added in the order of the directions 1..8 as a cell by cell sum
// adds them, with the tracer mass they carry, and its own outflow.
#include "framework/tracer_info.h"

namespace fq {

struct surface_inflow_row {
    int first = 1, last = 0;  // columns, within 1..ncols
    int ncols = 0;
    const float* zone[3] = {};     // zone grid rows r - 1, r, r + 1; null outside the grid
    const float* flux[9][3] = {};  // per level 1..8 the cells' fluxes [m3/s], the same rows
    const float* out_sum = nullptr;  // row r: each cell's positive fluxes summed [m3/s]
    int tracers = 0;
    const float* storage[kMaxTracers + 1][3] = {};  // per tracer its concentration, the same rows
    float dt = 0.0f;  // [s]
    // Row r's results, every column first..last:
    float* in = nullptr;   // inflow over dt [m3]
    float* out = nullptr;  // outflow over dt [m3]
    float* mass[kMaxTracers + 1] = {};  // tracer inflow over dt, times 1000
};

void SurfaceInflowRow(const surface_inflow_row& x);

}  // namespace fq
