/*
 * Writes the header line of a control point record and fills one layer's six values from the heads
 * around a cell and its baseflow.
 */
#include "lateral/gw_control_points.h"

namespace fq {

std::string GwControlPointHeader(int row, int col, int layers) {
    std::string h = "YY\tMM\tDD\tHH\tcontrol_point_fluxes[" + std::to_string(row) + "][" + std::to_string(col) + "]";
    for (int l = 1; l <= layers; ++l) {
        const std::string lr = "[lr: " + std::to_string(l) + ", ";
        for (const char* side : {"1", "2", "3", "4", "up", "down"}) h += lr + side + "]\t";
    }
    return h + "\n";
}

void GwControlPointValues(const gw_geometry& g, const gw_layer& L, float** baseflow, int r, int c, float* values) {
    // Guards the neighbours only: in row 1 the north value becomes kOutsideGrid, while r and c
    // themselves must lie in the grid, as baseflow is read unchecked.
    auto head = [&](int i, int j) { return i >= 1 && i <= g.nrows && j >= 1 && j <= g.ncols ? L.head[i][j] : kOutsideGrid; };
    values[1] = head(r, c);
    values[2] = head(r - 1, c);
    values[3] = head(r, c + 1);
    values[4] = head(r + 1, c);
    values[5] = head(r, c - 1);
    values[6] = baseflow[r][c];
}

}  // namespace fq
