#include "control/domain_grids.h"

#include <algorithm>

namespace fq {

void FillDomain(float** grid, float** zones, int nrows, int ncols, float nodata, float value) {
    for (int r = 1; r <= nrows; ++r) {
        const float* z = zones[r];
        float* g = grid[r];
        for (int c = 1; c <= ncols; ++c) g[c] = z[c] > nodata ? value : nodata;
    }
}

float DomainMaximum(float** grid, const row_extent* extents, int nrows, int ncols) {
    float m = -9999.0f;
    for (int r = 1; r <= nrows; ++r) {
        const int first = std::max(1, extents[r].first);
        const int last = std::min(ncols, extents[r].last);
        const float* g = grid[r];
        for (int c = first; c <= last; ++c) m = std::max(m, g[c]);
    }
    return m;
}

}  // namespace fq
