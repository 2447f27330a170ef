/*
 * Derives the transmissivities on the east and south faces of each cell in a row, which the head
 * solution takes as conductances. A cell stores only these two faces, so its north and west faces
 * are found in the cells above and to the left.
 */
#include "lateral/gw_transmissivity.h"

namespace fq {

double FaceTransmissivity(double u, double v, double k_own, double k_next) {
    // A dry side arrives negative. With u = -1, v = 4 and k_own above 0, u becomes 4 and the mean
    // is 4; with both negative, both become 0. The sum is tested because 0 + 0 would divide by
    // zero.
    if (u < 0.0) u = k_own > 0.0 && v > 0.0 ? v : 0.0;
    if (v < 0.0) v = k_next > 0.0 && u > 0.0 ? u : 0.0;
    return u + v > 0.0 ? 2.0 * u * v / (u + v) : 0.0;
}

void TransmissivityRow(const gw_geometry& g, gw_layer& L, int r) {
    float* tx = L.tx[r];
    float* ty = L.ty[r];
    const float* h = L.head[r];
    const float* top = L.upper_limit[r];
    const float* b = L.thickness[r];
    const float* kx = L.kx[r];
    const float* ky = L.ky[r];
    const bool south = r < g.nrows;
    for (int c = 1; c <= g.ncols; ++c) {
        if (!g.Inside(r, c)) {
            tx[c] = ty[c] = 0.0f;
            continue;
        }
        // Zeros stand for a missing neighbour: the face then comes out as 0 even when the cell
        // itself is dry.
        double v = 0.0, k_next = 0.0;
        if (c < g.ncols && g.Inside(r, c + 1)) {
            k_next = kx[c + 1];
            v = SaturatedTransmissivity(h[c + 1], top[c + 1], b[c + 1], k_next);
        }
        tx[c] = static_cast<float>(
            FaceTransmissivity(SaturatedTransmissivity(h[c], top[c], b[c], kx[c]), v, kx[c], k_next));
        v = 0.0;
        k_next = 0.0;
        if (south && g.Inside(r + 1, c)) {
            k_next = L.ky[r + 1][c];
            v = SaturatedTransmissivity(L.head[r + 1][c], L.upper_limit[r + 1][c], L.thickness[r + 1][c], k_next);
        }
        ty[c] = static_cast<float>(
            FaceTransmissivity(SaturatedTransmissivity(h[c], top[c], b[c], ky[c]), v, ky[c], k_next));
    }
}

}  // namespace fq
