/*
 * Derives slope and aspect from elevations and then closes the gaps that this leaves.
 * ComputeSlopeAspect passes the two gradients of each inner cell with four valid neighbours to
 * SlopeAngle and SlopeAspect, and writes nodata elsewhere. FillSlopeAspectGaps has to run after
 * it, since it recognises a gap by nodata; it averages slopes plainly and aspects as directions.
 * Rows and columns count from 1, with row 1 in the north.
 */
#include "control/slope_aspect.h"

#include <algorithm>
#include <cmath>

namespace fq {

// Gradients 0.3 and 0.4 combine to 0.5, an angle of about 26.6 degrees.
float SlopeAngle(float gx, float gy) {
    if (gx == 0.0f && gy == 0.0f) return 0.0f;
    return static_cast<float>(std::atan(std::sqrt(gx * gx + gy * gy)) * kDegreesPerRadian);
}

float SlopeAspect(float gx, float gy) {
    // Handled apart because gx is the divisor below. Ground rising to the north faces south, 180.
    if (gx == 0.0f) return gy > 0.0f ? 180.0f : 0.0f;
    // The arctangent covers only half the circle; the sign of gx chooses the western or eastern
    // half. gx = 1, gy = 0 gives 270, and gx = 1, gy = 1 gives 225.
    const double sign = gx > 0.0f ? 1.0 : -1.0;
    return static_cast<float>(180.0 - std::atan(gy / gx) * kDegreesPerRadian + 90.0 * sign);
}

void ComputeSlopeAspect(float** z, int nrows, int ncols, float cs, float nodata, float** slope, float** aspect) {
    for (float** g : {slope, aspect}) {
        if (g == nullptr) continue;
        for (int r = 1; r <= nrows; ++r) {
            if (r == 1 || r == nrows) {
                std::fill(g[r] + 1, g[r] + ncols + 1, nodata);
            } else {
                g[r][1] = nodata;
                g[r][ncols] = nodata;
            }
        }
    }
    // The two neighbours of a difference lie two cells apart.
    const float span = 2.0f * cs;
    for (int r = 2; r < nrows; ++r) {
        const float* north = z[r - 1];
        const float* here = z[r];
        const float* south = z[r + 1];
        float* s = slope != nullptr ? slope[r] : nullptr;
        float* a = aspect != nullptr ? aspect[r] : nullptr;
        for (int c = 2; c < ncols; ++c) {
            // Only the four neighbours enter the differences; the cell's own elevation is not
            // looked at.
            const float zn = north[c], zs = south[c], zw = here[c - 1], ze = here[c + 1];
            if (zn == nodata || zs == nodata || zw == nodata || ze == nodata) {
                if (s != nullptr) s[c] = nodata;
                if (a != nullptr) a[c] = nodata;
                continue;
            }
            const float gx = (ze - zw) / span;
            const float gy = (zn - zs) / span;
            if (s != nullptr) s[c] = SlopeAngle(gx, gy);
            if (a != nullptr) a[c] = SlopeAspect(gx, gy);
        }
    }
}

namespace {

// Calls f for each valid neighbour and returns their number. The window is clipped to the grid, so
// a corner cell has at most three.
template <class F>
int for_neighbours(float** g, int row, int col, int nrows, int ncols, float nodata, F&& f) {
    int n = 0;
    for (int r = std::max(1, row - 1); r <= std::min(nrows, row + 1); ++r) {
        for (int c = std::max(1, col - 1); c <= std::min(ncols, col + 1); ++c) {
            if ((r == row && c == col) || g[r][c] == nodata) continue;
            f(g[r][c]);
            ++n;
        }
    }
    return n;
}

}  // namespace

bool NeighbourMean(float** g, int row, int col, int nrows, int ncols, float nodata, float& mean) {
    float sum = 0.0f;
    const int n = for_neighbours(g, row, col, nrows, ncols, nodata, [&](float v) { sum += v; });
    if (n == 0) return false;
    mean = sum / static_cast<float>(n);
    return true;
}

bool NeighbourCircularMean(float** g, int row, int col, int nrows, int ncols, float nodata, float& mean) {
    double sx = 0.0, sy = 0.0;
    // Compass angles run clockwise from north, so the sine is the east part and the cosine the
    // north part; atan2 below therefore takes sx first.
    const int n = for_neighbours(g, row, col, nrows, ncols, nodata, [&](float v) {
        const double a = static_cast<double>(v) / kDegreesPerRadian;
        sx += std::sin(a);
        sy += std::cos(a);
    });
    if (n == 0) return false;
    // Opposite directions such as 90 and 270 leave a sum of almost no length, whose angle would be
    // rounding noise; their plain mean is 180.
    if (std::hypot(sx, sy) < 1e-9 * n) return NeighbourMean(g, row, col, nrows, ncols, nodata, mean);
    double deg = std::atan2(sx, sy) * kDegreesPerRadian;
    if (deg < 0.0) deg += 360.0;
    float m = static_cast<float>(deg);
    // A tiny negative angle plus 360 can round to 360 in single precision, which would leave the
    // range.
    if (m >= 360.0f) m -= 360.0f;
    // Within rounding of north counts as north.
    if (std::fabs(m) < 1e-4f || std::fabs(m - 360.0f) < 1e-4f) m = 0.0f;
    mean = m;
    return true;
}

void FillSlopeAspectGaps(float** z, int nrows, int ncols, float nodata, float** slope, float** aspect) {
    // One pass in row order leaves a cell whose only valid neighbours lie
    // in a later row; further passes fill it, and a pass that fills
    // nothing ends the search.
    for (bool filled = true; filled;) {
        filled = false;
        for (int r = 1; r <= nrows; ++r) {
            for (int c = 1; c <= ncols; ++c) {
                // Cells without an elevation are not filled.
                if (z[r][c] == nodata) continue;
                float v = 0.0f;
                if (aspect != nullptr && aspect[r][c] == nodata &&
                    NeighbourCircularMean(aspect, r, c, nrows, ncols, nodata, v)) {
                    // Counts at once as a neighbour for the cells after it, so the result depends
                    // on the row order.
                    aspect[r][c] = v;
                    filled = true;
                }
                if (slope != nullptr && slope[r][c] == nodata &&
                    NeighbourMean(slope, r, c, nrows, ncols, nodata, v)) {
                    slope[r][c] = v;
                    filled = true;
                }
            }
        }
    }
}

}  // namespace fq
