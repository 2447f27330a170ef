#include "lateral/surface_inflow_row.h"

#include <algorithm>

#include "lateral/surface_flow_geometry.h"

namespace fq {

namespace {

// The flux q of a neighbour if its zone is the cell's, else +0: loaded
// whatever the zone, so that the choice is a select.
inline float Taken(const float* zone, float z, int c, float q) { return zone[c] == z ? q : 0.0f; }

// Columns c0..c1 of a row whose neighbour rows both exist and whose
// neighbour columns lie within the grid: no test but the zone's. A flux
// not taken adds +0, which leaves every sum as skipping it would (a sum
// that starts at +0 is never -0). The eight directions are written out,
// in their order, so that the loop runs over columns side by side.
void Interior(const surface_inflow_row& x, int c0, int c1) {
    const float* zone[9];
    const float* flux[9];
    for (int d = 1; d <= 8; ++d) {
        const int i = 1 + kDirRow[d];
        zone[d] = x.zone[i] + kDirCol[d];
        flux[d] = x.flux[Opposite(d)][i] + kDirCol[d];
    }
    const float *z1 = zone[1], *z2 = zone[2], *z3 = zone[3], *z4 = zone[4], *z5 = zone[5], *z6 = zone[6],
                *z7 = zone[7], *z8 = zone[8];
    const float *f1 = flux[1], *f2 = flux[2], *f3 = flux[3], *f4 = flux[4], *f5 = flux[5], *f6 = flux[6],
                *f7 = flux[7], *f8 = flux[8];
    const float* own = x.zone[1];
    const float* out_sum = x.out_sum;
    float* in_m3 = x.in;
    float* out_m3 = x.out;
    const float dt = x.dt;
#pragma omp simd
    for (int c = c0; c <= c1; ++c) {
        const float z = own[c];
        float in = 0.0f;
        in += Taken(z1, z, c, f1[c]);
        in += Taken(z2, z, c, f2[c]);
        in += Taken(z3, z, c, f3[c]);
        in += Taken(z4, z, c, f4[c]);
        in += Taken(z5, z, c, f5[c]);
        in += Taken(z6, z, c, f6[c]);
        in += Taken(z7, z, c, f7[c]);
        in += Taken(z8, z, c, f8[c]);
        in_m3[c] = in * dt;
        out_m3[c] = out_sum[c] * dt;
    }
    for (int t = 1; t <= x.tracers; ++t) {
        const float* s[9];
        for (int d = 1; d <= 8; ++d) s[d] = x.storage[t][1 + kDirRow[d]] + kDirCol[d];
        const float *s1 = s[1], *s2 = s[2], *s3 = s[3], *s4 = s[4], *s5 = s[5], *s6 = s[6], *s7 = s[7], *s8 = s[8];
        float* mass = x.mass[t];
        const float scale = dt * 1000.0f;
#pragma omp simd
        for (int c = c0; c <= c1; ++c) {
            const float z = own[c];
            float m = 0.0f;
            m += Taken(z1, z, c, f1[c] * s1[c]);
            m += Taken(z2, z, c, f2[c] * s2[c]);
            m += Taken(z3, z, c, f3[c] * s3[c]);
            m += Taken(z4, z, c, f4[c] * s4[c]);
            m += Taken(z5, z, c, f5[c] * s5[c]);
            m += Taken(z6, z, c, f6[c] * s6[c]);
            m += Taken(z7, z, c, f7[c] * s7[c]);
            m += Taken(z8, z, c, f8[c] * s8[c]);
            mass[c] = m * scale;
        }
    }
}

// One cell with the tests of the grid's edges.
void Edge(const surface_inflow_row& x, int c) {
    const float z = x.zone[1][c];
    float in = 0.0f;
    float mass[kMaxTracers + 1] = {};
    for (int d = 1; d <= 8; ++d) {
        const int i = 1 + kDirRow[d], cc = c + kDirCol[d];
        if (x.zone[i] == nullptr || cc < 1 || cc > x.ncols || x.zone[i][cc] != z) continue;
        const float q = x.flux[Opposite(d)][i][cc];
        in += q;
        for (int t = 1; t <= x.tracers; ++t) mass[t] += q * x.storage[t][i][cc];
    }
    x.in[c] = in * x.dt;
    x.out[c] = x.out_sum[c] * x.dt;
    for (int t = 1; t <= x.tracers; ++t) x.mass[t][c] = mass[t] * (x.dt * 1000.0f);
}

}  // namespace

void SurfaceInflowRow(const surface_inflow_row& x) {
    if (x.first > x.last) return;
    if (x.zone[0] == nullptr || x.zone[2] == nullptr) {
        for (int c = x.first; c <= x.last; ++c) Edge(x, c);
        return;
    }
    const int c0 = std::max(x.first, 2), c1 = std::min(x.last, x.ncols - 1);
    for (int c = x.first; c <= x.last && c < c0; ++c) Edge(x, c);
    if (c0 <= c1) Interior(x, c0, c1);
    for (int c = std::max(c1 + 1, c0); c <= x.last; ++c) Edge(x, c);
}

}  // namespace fq
