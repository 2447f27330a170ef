/*
 * Works out each grid cell's width, height and relative area (its area divided by the nominal cs *
 * cs) from whichever of the three were supplied, and sums such sizes into lower-left corner
 * coordinates. The supplied grids select one rule for the whole grid, which is then applied cell
 * by cell and overwrites the caller's arrays in place. Corners start from the nominal regular grid
 * and are then replaced by running sums eastward and northward. Rows and columns count from 1,
 * with row 1 the northernmost, and cells outside the zone grid's domain end up as nodata.
 */
#include "control/cell_geometry.h"

#include <cmath>

#include "framework/grid_domain.h"

namespace fq {

namespace {

enum class size_rule { check, area_from_sizes, y_from_x, x_from_y, square };

size_rule rule_of(const cell_size_grids& g) {
    if (g.x_given && g.y_given) return g.rel_given ? size_rule::check : size_rule::area_from_sizes;
    if (g.x_given) return size_rule::y_from_x;
    if (g.y_given) return size_rule::x_from_y;
    return size_rule::square;
}

}  // namespace

cell_size_fault DeriveCellSizes(float** zones, int nrows, int ncols, float nodata, float cs,
                                const cell_size_grids& g, const cell_area_warning& warn) {
    const size_rule rule = rule_of(g);
    const float cs2 = cs * cs;
    // With one size given and no relative area, the missing size is the
    // nominal one and the area follows from both.
    const bool one_size_without_area = (rule == size_rule::y_from_x || rule == size_rule::x_from_y) && !g.rel_given;
    const bool unit_area = rule == size_rule::square && !g.rel_given;
    for (int r = 1; r <= nrows; ++r) {
        const float* z = zones[r];
        float* X = g.x[r];
        float* Y = g.y[r];
        float* R = g.rel[r];
        for (int c = 1; c <= ncols; ++c) {
            if (!IsDataCell(z, c, nodata)) {
                // Supplied values are overwritten here too, so the three grids share the domain's
                // mask.
                X[c] = Y[c] = R[c] = nodata;
                continue;
            }
            // Returns at once: cells already passed keep their derived values, later ones stay
            // untouched.
            if (g.x_given && X[c] == 0.0f) return {cell_size_status::zero_x, r, c};
            switch (rule) {
                case size_rule::check: {
                    const float product = X[c] * Y[c] / cs2;
                    // A mismatch is only reported; the given relative area stays. For cs 500,
                    // sides of 500 and 400 give 0.8.
                    if (std::fabs(R[c] - product) > 0.00001f && warn) warn(r, c, X[c], Y[c], product, R[c]);
                    break;
                }
                case size_rule::area_from_sizes: R[c] = X[c] * Y[c] / cs2; break;
                case size_rule::y_from_x:
                    if (one_size_without_area) {
                        Y[c] = cs;
                        R[c] = X[c] * Y[c] / cs2;
                    } else {
                        // With cs 500, relative area 0.8 and width 500, the height is 250000 * 0.8
                        // / 500 = 400.
                        Y[c] = cs2 * R[c] / X[c];
                    }
                    break;
                case size_rule::x_from_y:
                    // Must come before the division by Y[c] below.
                    if (Y[c] == 0.0f) return {cell_size_status::zero_y, r, c};
                    if (one_size_without_area) {
                        X[c] = cs;
                        R[c] = X[c] * Y[c] / cs2;
                    } else {
                        X[c] = cs2 * R[c] / Y[c];
                    }
                    break;
                case size_rule::square:
                    if (unit_area) R[c] = 1.0f;
                    // Relative area 0.64 with cs 500 gives sides of 400; with no grid supplied,
                    // the area of 1 gives sides of cs.
                    X[c] = Y[c] = std::sqrt(cs2 * R[c]);
                    break;
            }
        }
    }
    return {};
}

void FillCellCorners(float** zones, const row_extent* extents, int nrows, int ncols, float xll, float yll,
                     float cs, float nodata, float** size_x, float** size_y, float** coord_x, float** coord_y) {
    for (int r = 1; r <= nrows; ++r) {
        const float y = yll + static_cast<float>(nrows - r) * cs;
        for (int c = 1; c <= ncols; ++c) {
            coord_x[r][c] = xll + static_cast<float>(c - 1) * cs;
            coord_y[r][c] = y;
        }
    }
    // A size at or below nodata counts as missing and becomes cs, so the sums can run across cells
    // outside the domain.
    auto size_of = [&](float v) { return v > nodata ? v : cs; };
    // Bottom row: eastward from the first domain column (from column 1 when
    // the row has none, so that column 0 is never read).
    if (nrows >= 1) {
        const int first = extents != nullptr && extents[nrows].first > 0 ? extents[nrows].first : 1;
        float* X = coord_x[nrows];
        const float* SX = size_x != nullptr ? size_x[nrows] : nullptr;
        for (int c = first + 1; c <= ncols; ++c) X[c] = X[c - 1] + (SX != nullptr ? size_of(SX[c - 1]) : cs);
    }
    // Goes from south to north because each y adds the height of the cell below to that cell's
    // finished y.
    for (int r = nrows - 1; r >= 1; --r) {
        float* X = coord_x[r];
        float* Y = coord_y[r];
        const float* SX = size_x != nullptr ? size_x[r] : nullptr;
        const float* below_y = coord_y[r + 1];
        const float* below_size = size_y != nullptr ? size_y[r + 1] : nullptr;
        X[1] = xll;
        for (int c = 2; c <= ncols; ++c) {
            X[c] = X[c - 1] + (SX != nullptr ? size_of(SX[c - 1]) : cs);
            Y[c] = below_y[c] + (below_size != nullptr ? size_of(below_size[c]) : cs);
        }
    }
    // Masking comes last: the sums above read neighbours outside the domain, and a nodata
    // coordinate there would carry into the cells after it.
    for (int r = 1; r <= nrows; ++r) {
        const float* z = zones[r];
        for (int c = 1; c <= ncols; ++c)
            if (!IsDataCell(z, c, nodata)) coord_x[r][c] = coord_y[r][c] = nodata;
    }
}

}  // namespace fq
