/*
 * Keeps running sums of a grid over the cells of a zone domain, with rows and columns counted from
 * 1. AddCouplingStep takes the steps between exchanges, FinishCouplingMean the last one, and
 * ResetCouplingSum must follow before the next sum starts.
 */
#include "framework/coupling_grid_sums.h"

#include "framework/grid_domain.h"

namespace fq {

namespace {
inline float summand(float v, float nodata) { return v > nodata ? v : 0.0f; }
}  // namespace

void AddCouplingStep(float** acc, float* const* grid, float* const* zones, int nrows, int ncols, float nodata) {
    for (int r = 1; r <= nrows; ++r) {
        float* a = acc[r];
        const float* g = grid[r];
        for (int c = 1; c <= ncols; ++c) a[c] = InDomain(zones, r, c, nodata) ? a[c] + summand(g[c], nodata) : nodata;
    }
}

void FinishCouplingMean(float** acc, float* const* grid, float* const* zones, int nrows, int ncols, float nodata,
                        int steps) {
    // The grid's current step is added here, so it must not have gone through AddCouplingStep too,
    // and steps must count it: a sum of 6, a value of 3 and 3 steps give 3.
    const float n = steps > 0 ? static_cast<float>(steps) : 1.0f;
    for (int r = 1; r <= nrows; ++r) {
        float* a = acc[r];
        const float* g = grid[r];
        for (int c = 1; c <= ncols; ++c)
            a[c] = InDomain(zones, r, c, nodata) ? (a[c] + summand(g[c], nodata)) / n : nodata;
    }
}

void ResetCouplingSum(float** acc, float* const* zones, int nrows, int ncols, float nodata) {
    for (int r = 1; r <= nrows; ++r) {
        float* a = acc[r];
        for (int c = 1; c <= ncols; ++c) a[c] = InDomain(zones, r, c, nodata) ? 0.0f : nodata;
    }
}

}  // namespace fq
