/*
 * Works out the scenario value for one day from monthly values, picks the value of the nearest
 * scenario point, and moves a position off the domain to a domain cell. The functions share no
 * state.
 */
#include "meteo/scenario_values.h"

#include <algorithm>

#include "framework/grid_domain.h"

namespace fq {

float ScenarioDayValue(const float* monthly, int day, int month, const int* days_per_month) {
    const int previous = month == 1 ? 12 : month - 1;
    const int next = month == 12 ? 1 : month + 1;
    const float d = static_cast<float>(day);
    if (day > 15) {
        const float l = static_cast<float>(days_per_month[month]);
        // The two weights add up to 1: day 20 of a 30-day month takes 5/30 of the next month and
        // 25/30 of its own.
        return ((d - 15.0f) / l) * monthly[next] + ((l - d + 15.0f) / l) * monthly[month];
    }
    const float l = static_cast<float>(days_per_month[previous]);
    // Day 1 of January takes 16/31 of January and 15/31 of December.
    return ((l - 16.0f + d) / l) * monthly[month] + ((16.0f - d) / l) * monthly[previous];
}

float NearestScenarioPointValue(float** points, int n, double x, double y, int scenario_method) {
    float result = NeutralScenarioValue(scenario_method);
    float minimum = 1e15f;
    for (int k = 1; k <= n; ++k) {
        const double dx = points[k][1] - x, dy = points[k][2] - y;
        const float d2 = static_cast<float>(dx * dx + dy * dy);
        // A point whose squared distance exceeds 1e15 is never taken, so the neutral value can
        // stay even with points present.
        if (d2 <= minimum) {
            minimum = d2;
            result = points[k][15];
        }
    }
    return result;
}

bool NearestDomainCell(float* const* reference, int nrows, int ncols, float nodata, int& row, int& col) {
    // The start cell is read at once, so row and col must lie inside the grid.
    if (IsDataCell(reference, row, col, nodata)) return true;
    const int rings = std::max(nrows, ncols);
    for (int d = 1; d <= rings; ++d) {
        long best = -1;
        int best_row = 0, best_col = 0;
        for (int r = std::max(1, row - d); r <= std::min(nrows, row + d); ++r) {
            const bool edge_row = r == row - d || r == row + d;
            for (int c = std::max(1, col - d); c <= std::min(ncols, col + d); ++c) {
                // Cells inside the ring were tested at a smaller d.
                if (!edge_row && c != col - d && c != col + d) continue;
                if (!IsDataCell(reference, r, c, nodata)) continue;
                const long d2 = static_cast<long>(r - row) * (r - row) + static_cast<long>(c - col) * (c - col);
                if (best < 0 || d2 < best) best = d2, best_row = r, best_col = c;
            }
        }
        // Distances compete only within a ring: a corner of ring 3 (squared distance 18) wins over
        // a cell straight ahead in ring 4 (16).
        if (best >= 0) {
            row = best_row;
            col = best_col;
            return true;
        }
    }
    return false;
}

}  // namespace fq
