/*
 * Fills a grid with one value inside the model domain and finds the largest domain value, with
 * rows and columns counted from 1.
 */
#include "control/domain_grids.h"

#include <algorithm>

#include "framework/grid_domain.h"
#include "framework/grid_view.h"

namespace fq {

void FillDomain(float** grid, float** zones, int nrows, int ncols, float nodata, float value) {
    for (int r = 1; r <= nrows; ++r) {
        const float* z = zones[r];
        float* g = grid[r];
        for (int c = 1; c <= ncols; ++c) g[c] = InDomain(z, c, nodata) ? value : nodata;
    }
}

float DomainMaximum(float** grid, const row_extent* extents, int nrows, int ncols) {
    float m = -9999.0f;
    // A NaN cell never wins, as std::max keeps its first argument then.
    ForEachDomainCell(grid_domain{nrows, ncols, extents, nullptr, 0.0f},
                      [&](int r, int c) { m = std::max(m, grid[r][c]); });
    return m;
}

}  // namespace fq
