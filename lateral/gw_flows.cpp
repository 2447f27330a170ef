/*
 * Row kernels that work on one layer's heads before and after they are solved. StartHeadsRow
 * shifts the head history at the step start, and OscillationsRow later compares the two latest
 * changes in that history, so it relies on that shift. LeakageRow and FlowRow derive flows from
 * the current heads.
 */
#include "lateral/gw_flows.h"

#include <algorithm>
#include <cmath>

#include "framework/grid_domain.h"

namespace fq {

void LeakageRow(const gw_geometry& g, gw_layer& upper, const gw_layer& lower, int r) {
    float* leak = upper.leakage[r];
    const float* c = upper.kolmation[r];
    const float* h = upper.head[r];
    const float* h_below = lower.head[r];
    for (int col = 1; col <= g.ncols; ++col) {
        if (!g.Inside(r, col)) {
            leak[col] = 0.0f;
            continue;
        }
        const double dh = static_cast<double>(h_below[col]) - h[col];
        // With 10 m above and 12.5 m below, the difference of 2.5 m counts as 1, so the leakage
        // equals the coefficient, upwards.
        leak[col] = static_cast<float>(c[col] * std::max(-1.0, std::min(1.0, dh)));
    }
}

void StartHeadsRow(const gw_geometry& g, gw_layer& L, const gw_start_heads* surface, int r) {
    int first = 0, last = 0;
    if (!g.Columns(r, first, last)) return;
    const float* ref = g.reference[r];
    float* h = L.head[r];
    float* h_old = L.head_old[r];
    float* h_prev = L.head_prev[r];
    float* h_oo = L.head_old_old[r];
    for (int c = first; c <= last; ++c) {
        if (!fq::InDomain(ref, c, g.nodata)) continue;
        // Saved before head_old is overwritten below; otherwise the previous step's change would
        // be lost.
        h_oo[c] = h_old[c];
        if (surface != nullptr) {
            // An elevation of 100 m, a distance of -2 m and 50 mm of ponding give 98.05 m.
            double level = static_cast<double>(surface->elevation[r][c]) + surface->distance[r][c];
            if (surface->ponding != nullptr) level += surface->ponding[r][c] / 1000.0;
            h[c] = static_cast<float>(level);
        }
        h_old[c] = h_prev[c] = h[c];
    }
}

void FlowRow(const gw_geometry& g, gw_layer& L, int r) {
    float* fx = L.flow_x[r];
    float* fy = L.flow_y[r];
    const float* h = L.head[r];
    for (int c = 1; c <= g.ncols; ++c) {
        if (!g.Inside(r, c)) {
            fx[c] = fy[c] = g.nodata;
            continue;
        }
        fx[c] = c < g.ncols && g.Inside(r, c + 1)
                    ? static_cast<float>((static_cast<double>(h[c]) - h[c + 1]) * L.kx[r][c] / g.Dx(r, c))
                    : g.nodata;
        fy[c] = r < g.nrows && g.Inside(r + 1, c)
                    ? static_cast<float>((static_cast<double>(h[c]) - L.head[r + 1][c]) * L.ky[r][c] / g.Dy(r, c))
                    : g.nodata;
    }
}

gw_oscillations OscillationsRow(const gw_geometry& g, const gw_layer& L, double e, int r) {
    gw_oscillations o;
    int c0 = 0, c1 = 0;
    if (!g.Columns(r, c0, c1)) return o;
    const float* ref = g.reference[r];
    for (int c = c0; c <= c1; ++c) {
        if (!fq::InDomain(ref, c, g.nodata)) continue;
        const double p = static_cast<double>(L.head_old[r][c]) - L.head_old_old[r][c];
        const double n = static_cast<double>(L.head[r][c]) - L.head_old[r][c];
        // With e = 0.01, a rise of 0.05 m followed by a fall of 0.03 m counts with amplitude 0.03;
        // a fall of 0.005 m does not count.
        if ((p > e && n < -e) || (p < -e && n > e)) {
            ++o.count;
            o.amplitude_sum += std::fabs(n);
            o.amplitude_max = std::max(o.amplitude_max, std::fabs(n));
        }
    }
    return o;
}

}  // namespace fq
