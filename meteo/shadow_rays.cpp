#include "meteo/shadow_rays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <vector>

#include "framework/grid_domain.h"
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
            if (IsDataCell(reference, r, c, nodata) && elevation[r][c] > m) m = elevation[r][c];
    return m;
}

namespace {

// The ray's loop, made once for each height of the sun and inlined into
// the loops over the cells.
template <bool LowSun>
__attribute__((noinline)) void Trace(const shading_grids& grids, const shadow_ray& line, int row,
                                                   int col, int* path_rows, int* path_cols) {
    // Copies: the path's int stores could otherwise alias the ray's fields
    // and reload them at every move.
    const shading_grids g = grids;
    const shadow_ray ray = line;
    float* const* z = g.elevation;
    float& start = g.shape[row][col];
    if (start >= 0.5f) return;
    int r = row, c = col, n = 0;
    int error = ray.major / 2;
    double height = z[row][col];
    if (LowSun) {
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
            if (LowSun) {
                path_rows[n] = r;
                path_cols[n] = c;
                ++n;
            }
            continue;
        }
        if (!LowSun) {
            start = 1.0f;
            return;
        }
        // Each cell passed lies below the ray, so the ray from it would
        // meet the same ground even lower.
        // Rays traced at once may mark one cell together, with one value.
        for (int i = 0; i < n; ++i) {
            const int pr = path_rows[i], pc = path_cols[i];
            std::atomic_ref<float>(g.shape[pr][pc])
                .store(IsDataCell(g.reference, pr, pc, g.nodata) ? 1.0f : g.nodata, std::memory_order_relaxed);
        }
        return;
    }
}

}  // namespace

void TraceShadowRay(const shading_grids& g, const shadow_ray& ray, int row, int col, int* path_rows,
                    int* path_cols) {
    if (ray.low_sun)
        Trace<true>(g, ray, row, col, path_rows, path_cols);
    else
        Trace<false>(g, ray, row, col, path_rows, path_cols);
}

namespace {

// Low-sun rays on several threads. Every move takes a ray one line on
// along its main axis (rows, or columns) and at most one cell across it,
// always to the same side. So a ray never passes a cell of its own line,
// and a cell is only shaded by rays from earlier lines that started level
// with it or behind it across. Cut into tiles of lines and cells across,
// a tile depends only on the tiles before it in both directions: the
// tiles of one diagonal run at once, each in the order of the turn, which
// keeps what depends on what. The same cells are traced and the result is
// the same as in turn.
constexpr int kShadeTile = 32;
// A tile's worth in cells of cheap work (see ParallelFor): a low sun's ray
// walks tens of cells, so a diagonal of two tiles already pays for the
// team, as it did when one team ran every diagonal.
constexpr long kShadeTileWork = 64L * kShadeTile * kShadeTile;

void CastLowSunInTiles(const shading_grids& g, const shadow_ray& ray) {
    const int lines = ray.along_rows ? g.nrows : g.ncols;
    const int across = ray.along_rows ? g.ncols : g.nrows;
    // Line k and position u (from 0; u grows the way the rays drift) to a cell.
    auto cell = [&](int k, int u, int& r, int& c) {
        if (ray.along_rows) {
            r = ray.row_step == 1 ? g.nrows - k : k + 1;
            c = ray.column_step == 1 ? u + 1 : g.ncols - u;
        } else {
            c = ray.column_step == 1 ? k + 1 : g.ncols - k;
            r = ray.row_step == 1 ? g.nrows - u : u + 1;
        }
    };
    const int line_tiles = (lines + kShadeTile - 1) / kShadeTile;
    const int across_tiles = (across + kShadeTile - 1) / kShadeTile;
    const std::size_t path_room = static_cast<std::size_t>(g.nrows > g.ncols ? g.nrows : g.ncols) + 1;
    for (int diagonal = 0; diagonal < line_tiles + across_tiles - 1; ++diagonal) {
        const int lt_first = diagonal < across_tiles ? 0 : diagonal - across_tiles + 1;
        const int lt_last = diagonal < line_tiles ? diagonal : line_tiles - 1;
        ParallelFor(lt_first, lt_last, kShadeTileWork, [&](long tile) {
            const int lt = static_cast<int>(tile);
            // Each thread's path, kept from tile to tile and cast to cast.
            thread_local std::vector<int> rows, cols;
            if (rows.size() < path_room) {
                rows.resize(path_room);
                cols.resize(path_room);
            }
            const int at = diagonal - lt;
            const int k_end = std::min(lines, (lt + 1) * kShadeTile);
            const int u_end = std::min(across, (at + 1) * kShadeTile);
            for (int k = lt * kShadeTile; k < k_end; ++k)
                for (int u = at * kShadeTile; u < u_end; ++u) {
                    int r, c;
                    cell(k, u, r, c);
                    if (IsDataCell(g.reference, r, c, g.nodata)) Trace<true>(g, ray, r, c, rows.data(), cols.data());
                }
        });
    }
}

}  // namespace

void CastShadows(const shading_grids& g, const shadow_ray& ray, int* path_rows, int* path_cols) {
    const int c_first = ray.column_step == 1 ? 1 : g.ncols;
    const int c_last = ray.column_step == 1 ? g.ncols : 1;
    auto trace_row = [&](auto low_sun, int r, int* rows, int* cols) {
        const float* ref = g.reference[r];
        for (int c = c_first;; c += ray.column_step) {
            if (IsDataCell(ref, c, g.nodata)) Trace<decltype(low_sun)::value>(g, ray, r, c, rows, cols);
            if (c == c_last) break;
        }
    };
    if (!ray.low_sun) {
        // Each ray reads the ground and writes its own start cell only, so
        // the order of the rays does not matter.
        ParallelFor(1, g.nrows, g.ncols,
                    [&](long r) { trace_row(std::false_type{}, static_cast<int>(r), nullptr, nullptr); });
        return;
    }
    // A low sun's rays shade the cells they pass, which then need no ray of
    // their own: from the edge away from the sun toward it, in turn.
    const int r_first = ray.row_step == 1 ? g.nrows : 1;
    const int r_last = ray.row_step == 1 ? 1 : g.nrows;
    if (ThreadsForCells(static_cast<long>(g.nrows) * g.ncols) <= 1) {
        for (int r = r_first;; r -= ray.row_step) {
            trace_row(std::true_type{}, r, path_rows, path_cols);
            if (r == r_last) break;
        }
        return;
    }
    CastLowSunInTiles(g, ray);
}

}  // namespace fq
