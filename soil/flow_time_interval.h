#pragma once
// The travel-time interval of a cell's runoff.
#include <cmath>

namespace fq {

// ceil(t / 60 / dt) for a travel time t [s] and a step dt [min]. Runoff of
// interval 0 would never be read and a negative interval lies before the
// zone's entries, so travel times of 0 s and below arrive in interval 1.
inline int FlowTimeInterval(float seconds, float dt) {
    const double m = std::ceil(static_cast<double>(seconds) / 60.0 / static_cast<double>(dt));
    return m >= 1.0 ? static_cast<int>(m) : 1;
}

}  // namespace fq
