#include "framework/tracer_storage_start.h"

namespace fq {

void StartTracerStorage(float** grid, float* const* reference, int nrows, int ncols, float nodata) {
    for (int r = 1; r <= nrows; ++r) {
        float* g = grid[r];
        const float* ref = reference != nullptr ? reference[r] : nullptr;
        for (int c = 1; c <= ncols; ++c) g[c] = ref != nullptr && !(ref[c] > nodata) ? nodata : 0.0f;
    }
}

}  // namespace fq
