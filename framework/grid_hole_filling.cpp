/*
 * Unifies the nodata value of a grid and fills its holes from surrounding cells. FillGridHoles
 * works in two passes: the first converts nodata and copies the grid, the second searches the
 * unchanged grid through FindRingValue and writes its results to the copy. The copy goes back into
 * the grid only at the end and only if something was filled.
 */
#include "framework/grid_hole_filling.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "framework/error_codes.h"

namespace fq {

bool FindRingValue(float** grid, int nrows, int ncols, int row, int col, int d, float nodata, float& value) {
    // The span widens with each row: d = 1 around row 5, column 5 reads row 4 at column 5, row 5
    // at columns 4 to 6 and row 6 at columns 3 to 7, less what lies outside the grid.
    for (int k = 0; k <= 2 * d; ++k) {
        const int r = row - d + k;
        if (r < 1 || r > nrows) continue;
        const float* g = grid[r];
        const int c0 = std::max(1, col - k);
        const int c1 = std::min(ncols, col + k);
        for (int c = c0; c <= c1; ++c) {
            if (g[c] != nodata) {
                value = g[c];
                return true;
            }
        }
    }
    return false;
}

long FillGridHoles(float** grid, float** reference, int nrows, int ncols, float file_nodata, float model_nodata,
                   const std::string& path, std::FILE* log, std::ostream& out) {
    // One more than ncols, and one more row below, so that the copy takes the same indices from 1
    // as the grid.
    const std::size_t width = static_cast<std::size_t>(ncols) + 1;
    // Replacements go to a copy so that they never feed later searches.
    std::vector<float> copy(width * (static_cast<std::size_t>(nrows) + 1), model_nodata);
    for (int r = 1; r <= nrows; ++r) {
        float* g = grid[r];
        float* w = copy.data() + r * width;
        for (int c = 1; c <= ncols; ++c) {
            if (g[c] == file_nodata) g[c] = model_nodata;
            w[c] = g[c];
        }
    }
    long replaced = 0;
    for (int r = 1; r <= nrows; ++r) {
        const float* g = grid[r];
        const float* ref = reference != nullptr ? reference[r] : nullptr;
        float* w = copy.data() + r * width;
        for (int c = 1; c <= ncols; ++c) {
            const bool inside = ref == nullptr || ref[c] != model_nodata;
            if (g[c] != model_nodata) {
                // Cleared in the copy only, so a value outside the domain can still fill a hole
                // inside it.
                if (!inside) w[c] = model_nodata;
                continue;
            }
            if (!inside) continue;
            float v = model_nodata;
            bool found = false;
            for (int d = 1; d <= kHoleSearchRings && !found; ++d)
                found = FindRingValue(grid, nrows, ncols, r, c, d, model_nodata, v);
            if (!found) {
                out << "In " << path << " is a too big hole at x/y = " << c << "/" << r << "\n!\n";
                std::fprintf(log, "In %s is a too big hole at x/y = %d/%d\n!\n", path.c_str(), c, r);
                // Leaves before the copy is written back: the grid then has its nodata converted
                // but no hole filled.
                throw fq::kGridHoleTooLarge;
            }
            w[c] = v;
            ++replaced;
            std::fprintf(log, "y: %d x: %d  in %s %f replaced by %f!\n", r, c, path.c_str(),
                         static_cast<double>(g[c]), static_cast<double>(v));
        }
    }
    if (replaced > 0) {
        std::fprintf(log, "in %s: %ld nodata values replaced!\n\n", path.c_str(), replaced);
        for (int r = 1; r <= nrows; ++r) std::copy_n(copy.data() + r * width + 1, ncols, grid[r] + 1);
    }
    return replaced;
}

}  // namespace fq
