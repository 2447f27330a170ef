#pragma once
// What the surface routing's step (lateral/surfrout_step.cpp) and its
// sub-steps (lateral/surfrout_substeps.cpp) share.
#include "framework/tracer_info.h"
#include "lateral/surfrout.h"

namespace fq {
// Geometry, weights and up to eight velocity iterations: a few hundred
// cheap cells' work.
inline constexpr long kSurfaceFluxCellWork = 200;
// Eight directions or neighbours per cell: some ten cheap cells' work, so
// that the sub-steps of a basin of some 50,000 cells take every thread.
inline constexpr long kSurfaceNeighbourCellWork = 10;
}  // namespace fq

// Rows r - 1, r and r + 1 of the grids a cell's neighbours are read from,
// null outside the grid: looked up once per row, not per cell and
// neighbour.
struct surfaceroutingclass::neighbour_rows {
    const float* zone[3] = {};
    const float* elevation[3] = {};
    const float* depth[3] = {};
    float** fluxes[3] = {};
    const float* storage[fq::kMaxTracers + 1][3] = {};
};

// By hand, not by the domain loop: a kernel of every sub-step, its cell
// test kept as plain as it can be.
template <class Body>
void surfaceroutingclass::ForWorkCells(int r, Body&& body) {
    if (work_cells_.in_use) {
        const int* columns = work_cells_.Row(r);
        const int n = work_cells_.count[static_cast<std::size_t>(r)];
        for (int i = 0; i < n; ++i) body(columns[i]);
        return;
    }
    for (int c = row_extents[r].first; c <= row_extents[r].last; ++c)
        if (fq::InDomain(reference_grid, r, c, nodata)) body(c);
}

// The cells of row r whose fluxes a sub-step works out (ComputeFluxesRow).
template <class Body>
void surfaceroutingclass::ForFluxCells(int r, Body&& body) {
    if (work_cells_.in_use && work_cells_.fluxes_of_recomputed_only) {
        const int* columns = work_cells_.RecomputeRow(r);
        const int n = work_cells_.recompute_count[static_cast<std::size_t>(r)];
        for (int i = 0; i < n; ++i) body(columns[i]);
        return;
    }
    ForWorkCells(r, body);
}
