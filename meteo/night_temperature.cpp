/*
 * Copies one grid into another row by row; target cells outside a row's first-to-last columns keep
 * their values.
 */
#include "meteo/night_temperature.h"

namespace fq {

void CopyWithinRowExtents(float* const* from, float** to, const row_extent* extents, int nrows) {
    for (int r = 1; r <= nrows; ++r) {
        const float* src = from[r];
        float* dst = to[r];
        for (int c = extents[r].first; c <= extents[r].last; ++c) dst[c] = src[c];
    }
}

}  // namespace fq
