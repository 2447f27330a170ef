/*
 * Mixes the water and mass that reach one cell in a step and returns the resulting concentration
 * with every term kept apart. The cell's own content comes first, then the four faces and the two
 * leakages are added to the running totals W and M, and the division comes last. The grids are
 * only read, so the caller decides when new concentrations replace the old ones.
 */
#include "lateral/gw_transport.h"

#include <algorithm>

namespace fq {

double SaturatedThickness(const gw_layer& g, int r, int c, double x) {
    const double b = g.thickness[r][c];
    const double top = g.upper_limit[r][c];
    // With top 10 and thickness 4, a head of 8 leaves 2 saturated, while a head of 5 gives -1 and
    // is cut to 0.
    return x >= top ? std::max(0.0, b) : std::max(0.0, x - top + b);
}

gw_cell_transport TransportGroundwaterCell(const gw_transport_input& in, int r, int c) {
    const gw_geometry& geo = *in.geometry;
    const gw_layer& g = *in.layer;
    float** conc = in.conc;
    const double nodata = geo.nodata;
    const double dx = geo.Dx(r, c), dy = geo.Dy(r, c), dt = in.dt_s;
    const double cc = conc[r][c];
    const double s = SaturatedThickness(g, r, c, g.head[r][c]);
    gw_cell_transport t;
    // Own water is taken at the old head, whereas the faces use the thickness at the new head.
    t.V = dx * dy * in.first->storage[r][c] * SaturatedThickness(g, r, c, g.head_old[r][c]);
    t.M0 = cc * t.V;
    t.W = t.V;
    t.M = t.M0;
    // A face's water w [m3] (positive into the cell) carries the upwind
    // concentration: the neighbour's when it flows in.
    auto face = [&](int rn, int cn, float flow, double sign, double width, double& mass) {
        // The flow is compared before its sign is turned, as a negated nodata would pass for a
        // real flow.
        if (!geo.Inside(rn, cn) || flow == nodata) return;
        const double f = sign * flow;  // positive into the cell
        const double w = f * width * dt * (SaturatedThickness(g, rn, cn, g.head[rn][cn]) + s) / 2.0;
        mass = (f > 0.0 ? conc[rn][cn] : cc) * w;
        t.W += w;
        t.M += mass;
    };
    // Positive flows run south and east, and a cell stores its south and east faces. Inflow from
    // the north or west therefore keeps its sign, and the other two are negated.
    if (r > 1) face(r - 1, c, g.flow_y[r - 1][c], 1.0, dx, t.north);
    if (c < geo.ncols) face(r, c + 1, g.flow_x[r][c], -1.0, dy, t.east);
    if (r < geo.nrows) face(r + 1, c, g.flow_y[r][c], -1.0, dx, t.south);
    if (c > 1) face(r, c - 1, g.flow_x[r][c - 1], 1.0, dy, t.west);
    const double area = dx * dy * dt;
    if (in.above != nullptr) {
        // Leakage is positive upwards: k < 0 brings the water of l - 1 down.
        const double k = in.above->leakage[r][c];
        const double w = -k * area;
        t.upper = (k < 0.0 ? in.conc_above[r][c] : cc) * w;
        t.W += w;
        t.M += t.upper;
    }
    if (in.conc_below != nullptr) {
        const double k = g.leakage[r][c];
        const double w = k * area;
        t.lower = (k < 0.0 ? cc : in.conc_below[r][c]) * w;
        t.W += w;
        t.M += t.lower;
    }
    // Outflows can use up all the water; the concentration is then 0 instead of a division by zero
    // or a negative volume.
    t.concentration = t.W > 0.0 ? t.M / t.W : 0.0;
    return t;
}

}  // namespace fq
