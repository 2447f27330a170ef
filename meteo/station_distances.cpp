/*
 * Averages the distances from each station to its nearest eastern and nearest northern neighbour.
 * Each station is compared with every other, so the work grows with the square of n.
 */
#include "meteo/station_distances.h"

#include <cmath>

namespace fq {

station_spacing AverageStationDistances(const std::vector<double>& x, const std::vector<double>& y, int n) {
    station_spacing s;
    double east_sum = 0.0, north_sum = 0.0;
    int east_n = 0, north_n = 0;
    for (int i = 1; i <= n; ++i) {
        double east = -1.0, north = -1.0;
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            const double dx = x[j] - x[i], dy = y[j] - y[i], d = std::sqrt(dx * dx + dy * dy);
            // With dx 3 and dy 4 the pair is vertical at distance 5. Stations at the same place
            // fall through both branches.
            if (std::fabs(dy) > std::fabs(dx)) {
                if (dy > 0 && (north < 0 || d < north)) north = d;
            } else if (dx > 0 && (east < 0 || d < east)) {
                east = d;
            }
        }
        if (east >= 0) {
            east_sum += east;
            ++east_n;
        }
        if (north >= 0) {
            north_sum += north;
            ++north_n;
        }
    }
    // Stations without such a neighbour do not enter the mean; if none has one, the preset -9999
    // stays.
    if (east_n > 0) s.horizontal = east_sum / east_n;
    if (north_n > 0) s.vertical = north_sum / north_n;
    return s;
}

}  // namespace fq
