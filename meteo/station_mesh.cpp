/*
 * Finds the four stations of a roughly regular mesh that surround a point, and does so for each
 * cell of a grid. The nearest station of one point set settles which corner it is, and the other
 * corners are reached from it by steps of one mean spacing in a second point set. Both sets must
 * number the stations alike, because the index found in the first is used directly in the second.
 * Station number 0 means no station and passes through further steps unchanged.
 */
#include "meteo/station_mesh.h"

#include <algorithm>

#include "framework/grid_domain.h"

namespace fq {

int FindStationInWindow(const station_points& p, double px, double py, double dx_lo, double dx_hi, double dy_lo,
                        double dy_hi) {
    for (int s = 1; s <= p.n; ++s)
        if (px + dx_lo < p.x[s] && p.x[s] < px + dx_hi && py + dy_lo < p.y[s] && p.y[s] < py + dy_hi) return s;
    return 0;
}

int StepStation(const station_points& p, int s, mesh_step step, const mesh_spacing& m) {
    // Lets steps be chained without a check in between: a corner that was not found goes in as 0
    // and comes out as 0.
    if (s < 1 || s > p.n) return 0;
    const double h = m.horizontal, v = m.vertical, t = m.tolerance;
    const double px = p.x[s], py = p.y[s];
    switch (step) {
        case mesh_step::up:
            // With h = v = 100 and t = 0.25, a station at (500, 500) finds its upper neighbour at
            // x between 475 and 525 and y between 575 and 625, bounds excluded.
            return FindStationInWindow(p, px, py, -t * h, t * h, (1 - t) * v, (1 + t) * v);
        case mesh_step::down:
            return FindStationInWindow(p, px, py, -t * h, t * h, -(1 + t) * v, -(1 - t) * v);
        case mesh_step::right:
            return FindStationInWindow(p, px, py, (1 - t) * h, (1 + t) * h, -t * v, t * v);
        case mesh_step::left:
            return FindStationInWindow(p, px, py, -(1 + t) * h, -(1 - t) * h, -t * v, t * v);
    }
    return 0;
}

mesh_corners CornerStations(const station_points& windows, const station_points& nearest, double x, double y,
                            const mesh_spacing& m) {
    mesh_corners c;
    int v = 0;
    double best = 1e30;
    for (int s = 1; s <= nearest.n; ++s) {
        const double dx = nearest.x[s] - x, dy = nearest.y[s] - y, d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            v = s;
        }
    }
    if (v == 0) return c;
    // A station with exactly the x or y of the point counts as west or south of it.
    const bool east = nearest.x[v] - x > 0, north = nearest.y[v] - y > 0;
    const auto step = [&](int s, mesh_step d) { return StepStation(windows, s, d, m); };
    if (!east && !north) {
        c.sw = v;
        c.nw = step(c.sw, mesh_step::up);
        // This corner hangs on nw: when the step up found nothing, ne stays 0 too.
        c.ne = step(c.nw, mesh_step::right);
        c.se = step(c.sw, mesh_step::right);
    } else if (!east) {
        c.nw = v;
        c.sw = step(c.nw, mesh_step::down);
        c.se = step(c.sw, mesh_step::right);
        c.ne = step(c.nw, mesh_step::right);
    } else if (!north) {
        c.se = v;
        c.sw = step(c.se, mesh_step::left);
        c.nw = step(c.sw, mesh_step::up);
        c.ne = step(c.se, mesh_step::up);
    } else {
        c.ne = v;
        c.nw = step(c.ne, mesh_step::left);
        c.sw = step(c.nw, mesh_step::down);
        c.se = step(c.ne, mesh_step::down);
    }
    return c;
}

void ChooseLookupStations(std::ostream& out, const station_points& windows, const station_points& nearest,
                          const mesh_spacing& m, float** cell_x, float** cell_y, float** zone_grid, float nodata,
                          const row_extent* extents, int nrows, int ncols, lookup_grids& grids) {
    grids = lookup_grids(nrows, ncols);
    for (int r = 1; r <= nrows; ++r) {
        // Without extents the whole row is visited; with them the range is cut to 1..ncols, so the
        // column index cannot leave the grids.
        const int first = extents != nullptr ? std::max(1, extents[r].first) : 1;
        const int last = extents != nullptr ? std::min(ncols, extents[r].last) : ncols;
        for (int c = first; c <= last; ++c) {
            if (zone_grid != nullptr && !IsDataCell(zone_grid, r, c, nodata)) continue;
            grids.at(r, c) = CornerStations(windows, nearest, cell_x[r][c], cell_y[r][c], m);
        }
        out << ".";
    }
    out << "\n";
}

}  // namespace fq
