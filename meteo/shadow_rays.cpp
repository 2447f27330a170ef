#include "meteo/shadow_rays.h"

#include <cmath>

#include "framework/parallel_errors.h"

namespace fq {

shadow_ray ShadowRayToward(double azimuth, double elevation, float cellsize, int nrows, int ncols) {
    shadow_ray r;
    if (azimuth <= 1.570796326795) {
        r.column_step = 1;
        r.row_step = 1;
    } else if (azimuth <= 3.14159265359) {
        r.column_step = 1;
        r.row_step = -1;
    } else if (azimuth <= 4.7123889803850005) {
        r.column_step = -1;
        r.row_step = -1;
    } else {
        r.column_step = -1;
        r.row_step = 1;
    }
    r.low_sun = elevation <= 0.3;
    const double s = std::sin(azimuth);
    const double c = std::cos(azimuth);
    double distance;
    if (std::fabs(c) > 0.707106781) {
        r.along_rows = true;
        r.major = nrows;
        r.minor = static_cast<int>(std::fabs(nrows * s / c));
        distance = std::fabs(cellsize / c);
    } else {
        r.along_rows = false;
        r.major = ncols;
        r.minor = static_cast<int>(std::fabs(ncols * c / s));
        distance = std::fabs(cellsize / s);
    }
    r.height_step = std::tan(elevation) * distance;
    return r;
}

float MaxDomainElevation(float* const* elevation, float* const* reference, int nrows, int ncols, float nodata) {
    float m = -1e10f;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            if (reference[r][c] != nodata && elevation[r][c] > m) m = elevation[r][c];
    return m;
}

void TraceShadowRay(const shading_grids& g, const shadow_ray& ray, int row, int col, int* path_rows,
                    int* path_cols) {
    float* const* z = g.elevation;
    float& start = g.shape[row][col];
    if (start >= 0.5f) return;
    int r = row, c = col, n = 0;
    int error = ray.major / 2;
    double height = z[row][col];
    if (ray.low_sun) {
        path_rows[n] = r;
        path_cols[n] = c;
        ++n;
    }
    while (height < g.max_elevation) {
        int next_r = r, next_c = c, next_error = error - ray.minor;
        if (ray.along_rows) {
            next_r -= ray.row_step;
            if (next_error < 1) {
                next_error += ray.major;
                next_c += ray.column_step;
            }
        } else {
            next_c += ray.column_step;
            if (next_error < 1) {
                next_error += ray.major;
                next_r -= ray.row_step;
            }
        }
        if (next_r < 1 || next_r > g.nrows || next_c < 1 || next_c > g.ncols) return;
        r = next_r;
        c = next_c;
        error = next_error;
        height += ray.height_step;
        if (!(z[r][c] > height)) {
            if (ray.low_sun) {
                path_rows[n] = r;
                path_cols[n] = c;
                ++n;
            }
            continue;
        }
        if (!ray.low_sun) {
            start = 1.0f;
            return;
        }
        // Each cell passed lies below the ray, so the ray from it would
        // meet the same ground even lower.
        for (int i = 0; i < n; ++i) {
            const int pr = path_rows[i], pc = path_cols[i];
            g.shape[pr][pc] = g.reference[pr][pc] != g.nodata ? 1.0f : g.nodata;
        }
        return;
    }
}

void CastShadows(const shading_grids& g, const shadow_ray& ray, int* path_rows, int* path_cols) {
    const int c_first = ray.column_step == 1 ? 1 : g.ncols;
    const int c_last = ray.column_step == 1 ? g.ncols : 1;
    auto trace_row = [&](int r, int* rows, int* cols) {
        const float* ref = g.reference[r];
        for (int c = c_first;; c += ray.column_step) {
            if (ref[c] != g.nodata) TraceShadowRay(g, ray, r, c, rows, cols);
            if (c == c_last) break;
        }
    };
    if (!ray.low_sun) {
        // Each ray reads the ground and writes its own start cell only, so
        // the order of the rays does not matter.
        ParallelFor(1, g.nrows, [&](long r) { trace_row(static_cast<int>(r), nullptr, nullptr); });
        return;
    }
    // A low sun's rays shade the cells they pass, which then need no ray of
    // their own: from the edge away from the sun toward it, in turn.
    const int r_first = ray.row_step == 1 ? g.nrows : 1;
    const int r_last = ray.row_step == 1 ? 1 : g.nrows;
    for (int r = r_first;; r -= ray.row_step) {
        trace_row(r, path_rows, path_cols);
        if (r == r_last) break;
    }
}

}  // namespace fq
