#pragma once
// Mean spacing of a station mesh.
#include <vector>

namespace fq {

struct station_spacing {
    double horizontal = -9999.0;  // mean distance to the nearest eastern neighbour
    double vertical = -9999.0;    // mean distance to the nearest northern neighbour
};

// x, y indexed 1..n. A pair is vertical when |dy| > |dx| (counted for the
// southern station), else horizontal (counted for the western one).
station_spacing AverageStationDistances(const std::vector<double>& x, const std::vector<double>& y, int n);

}  // namespace fq
