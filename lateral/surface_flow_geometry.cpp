#include "lateral/surface_flow_geometry.h"

#include <cmath>

namespace fq {

namespace {

constexpr double kDegPerRad = 57.29577951307855;
constexpr float kNoDrop = -9999.0f;

// Drops in single precision, diagonals divided in double and rounded back;
// a diagonal is 1.414 (sqrt 2 to four digits) cell sizes long.
float Drop(float own, float level, double L, int d) {
    const float dz = own - level;
    if (IsDiagonal(d)) return static_cast<float>(dz / (L * 1.414));
    return static_cast<float>(dz / L);
}

double AspectOfGradient(double gx, double gy) {
    if (gx != 0.0) {
        const float a = std::atan(static_cast<float>(gy / gx));
        return a * -kDegPerRad + 180.0 + 90.0 * (gx > 0.0 ? 1.0 : -1.0);
    }
    return gy > 0.0 ? 180.0 : 0.0;
}

// A cardinal level of a border cell: the neighbour's own, else mirrored
// through the cell from the opposite neighbour's ground, else the cell's.
double Mirrored(const surface_cell_levels& c, int d) {
    const int o = Opposite(d);
    if (c.counts[d]) return c.level[d];
    if (c.counts[o]) return 2.0 * c.own - c.ground[o];
    return c.own;
}

}  // namespace

slope_aspect SlopeAspect(const surface_cell_levels& c) {
    slope_aspect r;
    if (c.river) {
        r.cell_type = kRiverCell;
        return r;
    }
    r.cell_type = c.interior ? kInteriorCell : kBorderCell;
    // The first direction with the greatest drop (later ones only when
    // strictly greater) and how many of directions 2..8 drop as much, in
    // one loop, which reads the levels one at a time: a loop of the drops
    // alone is compiled to read four at once, and such a read of levels
    // stored one by one waits until every earlier store has left the core.
    int main = 1, ties = 0;
    float greatest = 0.0f;
    for (int d = 1; d <= 8; ++d) {
        const float drop = (c.interior || c.counts[d]) ? Drop(c.own, c.level[d], c.L, d) : kNoDrop;
        if (d == 1) {
            greatest = drop;
        } else if (drop > greatest) {
            main = d;
            greatest = drop;
            ties = 1;
        } else if (drop == greatest) {
            ++ties;
        }
    }
    r.slope = greatest;
    r.aspect = (main - 1) * 45.0;
    if (ties < 2) return r;
    if (c.interior) {
        const double gx = (static_cast<double>(c.level[3]) - c.level[7]) / (2.0 * c.L);
        const double gy = (static_cast<double>(c.level[1]) - c.level[5]) / (2.0 * c.L);
        r.aspect = AspectOfGradient(gx, gy);
        return r;
    }
    const double gx = (Mirrored(c, 3) - Mirrored(c, 7)) / (2.0 * c.L);
    const double gy = (Mirrored(c, 1) - Mirrored(c, 5)) / (2.0 * c.L);
    r.slope = (gx != 0.0 || gy != 0.0) ? std::atan(std::sqrt(gx * gx + gy * gy)) * kDegPerRad : 0.0;
    r.aspect = AspectOfGradient(gx, gy);
    return r;
}

namespace {

// The sector of an aspect and the aspect's deviation from its direction.
void Sector(double a, int& s, double& delta) {
    if (a < 22.5 || a >= 337.5) {
        s = 1;
        delta = a > 22.5 ? a - 360.0 : a;
        return;
    }
    const double starts[] = {22.5, 67.5, 112.5, 157.5, 202.5, 247.5, 292.5};
    s = 8;
    for (int k = 0; k < 7; ++k)
        if (a < starts[k] + 45.0) {
            s = k + 2;
            break;
        }
    delta = a - (s - 1) * 45.0;
}

inline int Before(int d) { return d == 1 ? 8 : d - 1; }
inline int After(int d) { return d == 8 ? 1 : d + 1; }

// The main direction's share k of an aspect delta degrees off it, and the
// side directions' shares before normalising.
struct aspect_shares {
    double k, toward, away;
};

// Angles in degrees, turned to radians by 0.017453 (pi / 180 to five digits).
aspect_shares SharesOfDeviation(double delta) {
    const double phi = delta * 0.017453;
    const double psi = (45.0 - std::fabs(delta)) * 0.017453;
    const double k = std::cos(phi);
    // The side direction the aspect leans toward lies at the angle psi and
    // takes cos(psi), the other side sin(psi).
    return {k, std::fabs(k * std::cos(psi)), std::fabs(k * std::sin(psi))};
}

// An aspect along a direction, that of every cell without tied drops:
// worked out once, at run time by the same calls as any other (a value the
// compiler folded could differ in its last bit).
const aspect_shares& SharesAlongDirection() {
    static const aspect_shares shares = [] {
        volatile double zero = 0.0;
        return SharesOfDeviation(zero);
    }();
    return shares;
}

// Aspect weights; false when none is left (all point uphill or out of zone).
bool AspectWeights(const flow_weight_input& in, flow_weights& out) {
    const surface_cell_levels& c = *in.levels;
    int s = 1;
    double delta = 0.0;
    Sector(in.sa.aspect, s, delta);
    out.main_direction = s;
    const aspect_shares shares = delta == 0.0 ? SharesAlongDirection() : SharesOfDeviation(delta);
    const double phi = delta * 0.017453;
    double k = shares.k;
    double a = phi > 0.0 ? shares.away : shares.toward;  // s - 1
    double b = phi > 0.0 ? shares.toward : shares.away;  // s + 1
    if (k < 1e-4) k = 0.0;
    if (a < 1e-4) a = 0.0;
    if (b < 1e-4) b = 0.0;
    if (in.single_direction) a = b = 0.0;
    const double n = k + a + b;
    if (n > 0.0) {
        out.w[s] = static_cast<float>(k / n);
        if (in.plan_curvature <= 0.0f) {
            out.w[Before(s)] = static_cast<float>(a / n);
            out.w[After(s)] = static_cast<float>(b / n);
        }
    }
    double v = 0.0;
    for (int d = 1; d <= 8; ++d) {
        if (out.w[d] > 0.0f && (c.own - c.level[d] < 0.0f || !c.same_zone[d])) out.w[d] = 0.0f;
        v += out.w[d];
    }
    if (v == 0.0) return false;
    for (int d = 1; d <= 8; ++d) out.w[d] = static_cast<float>(out.w[d] / v);
    return true;
}

void DropWeights(const flow_weight_input& in, flow_weights& out) {
    const surface_cell_levels& c = *in.levels;
    double sum = 0.0;
    int best = 0;
    for (int d = 1; d <= 8; ++d) {
        out.w[d] = 0.0f;
        if (!c.same_zone[d]) continue;
        const float drop = c.own - c.level[d];
        if (drop > 1e-5f) out.w[d] = IsDiagonal(d) ? static_cast<float>(drop / 1.4142135) : drop;
        sum += out.w[d];
        if (out.w[d] > 0.0f && (best == 0 || out.w[d] > out.w[best])) best = d;
    }
    if (in.single_direction) {
        for (int d = 1; d <= 8; ++d) out.w[d] = 0.0f;
        if (best > 0) out.w[best] = 1.0f;
    } else if (sum > 0.0) {
        for (int d = 1; d <= 8; ++d) out.w[d] = static_cast<float>(out.w[d] / sum);
    }
    out.main_direction = best;
}

}  // namespace

flow_weights FlowWeights(const flow_weight_input& in) {
    flow_weights out;
    out.cell_type = in.sa.cell_type;
    if (out.cell_type == kRiverCell) return out;
    if (in.sa.slope != 0.0 && out.cell_type == kInteriorCell) {
        if (AspectWeights(in, out)) return out;
        out = flow_weights{};
        out.cell_type = kBorderCell;
    }
    DropWeights(in, out);
    return out;
}

int UnchangedWeights(const float* old_w, const float* new_w) {
    int n = 0;
    for (int d = 1; d <= 8; ++d)
        if (std::fabs(old_w[d] - new_w[d]) <= 0.01f) ++n;
    return n;
}

float PlanCurvature(const float* w, double L, float nodata) {
    for (int k = 0; k < 9; ++k)
        if (w[k] == nodata) return nodata;
    const double a = w[0], b = w[1], c = w[2], d = w[3], e = w[4], f = w[5], g = w[6], h = w[7], i = w[8];
    const double t = (b - h) / (2.0 * L);
    const double u = (f - d) / (2.0 * L);
    if (t == 0.0 && u == 0.0) return 0.0f;
    const double L2 = L * L;
    const double num = ((b + h) * 0.5 - e) / L2 * u * u + ((d + f) * 0.5 - e) / L2 * t * t -
                       (c + g - a - i) / (4.0 * L2) * t * u;
    return static_cast<float>(2.0 * num / (t * t + u * u));
}

void FillFromNeighbours(float** grid, int nrows, int ncols, int r, int c, float nodata) {
    double sum = 0.0;
    int n = 0;
    for (int d = 1; d <= 8; ++d) {
        const int rr = r + kDirRow[d], cc = c + kDirCol[d];
        if (rr < 1 || rr > nrows || cc < 1 || cc > ncols || grid[rr][cc] == nodata) continue;
        sum += grid[rr][cc];
        ++n;
    }
    if (n > 0) grid[r][c] = static_cast<float>(sum / n);
}

void PlanCurvatureGrid(float** elevation, float** curvature, int nrows, int ncols, double L, float nodata) {
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            curvature[r][c] = nodata;
            if (r == 1 || r == nrows || c == 1 || c == ncols) continue;
            float w[9];
            for (int k = 0; k < 9; ++k) w[k] = elevation[r - 1 + k / 3][c - 1 + k % 3];
            curvature[r][c] = PlanCurvature(w, L, nodata);
        }
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            if (elevation[r][c] != nodata && curvature[r][c] == nodata)
                FillFromNeighbours(curvature, nrows, ncols, r, c, nodata);
}

}  // namespace fq
