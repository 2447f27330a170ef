#pragma once
// The travel-time interval of a cell's runoff.
#include <cmath>
#include <limits>

namespace fq {

// ceil(t / 60 / dt) for a travel time t [s] and a step dt [min]. Runoff of
// interval 0 would never be read and a negative interval lies before the
// zone's entries, so travel times of 0 s and below arrive in interval 1.
// Travel times beyond the int range keep the largest int.
inline int FlowTimeInterval(float seconds, float dt) {
    const double m = std::ceil(static_cast<double>(seconds) / 60.0 / static_cast<double>(dt));
    if (!(m >= 1.0)) return 1;
    return m < static_cast<double>(std::numeric_limits<int>::max()) ? static_cast<int>(m)
                                                                     : std::numeric_limits<int>::max();
}

}  // namespace fq
