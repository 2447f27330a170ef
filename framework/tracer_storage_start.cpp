/*
 * Fills rows 1..nrows and columns 1..ncols of the grid with 0 or nodata, leaving row 0 and column
 * 0 untouched.
 */
#include "framework/tracer_storage_start.h"

#include "framework/grid_domain.h"

namespace fq {

void StartTracerStorage(float** grid, float* const* reference, int nrows, int ncols, float nodata) {
    for (int r = 1; r <= nrows; ++r) {
        float* g = grid[r];
        for (int c = 1; c <= ncols; ++c)
            g[c] = reference != nullptr && !InDomain(reference, r, c, nodata) ? nodata : 0.0f;
    }
}

}  // namespace fq
