#pragma once
// The travel-time interval of a cell's runoff.
#include <cmath>

namespace fq {

// ceil(t / 60 / dt) for a travel time t [s] and a step dt [min]. Runoff of
// interval 0 would never be read and a negative interval lies before the
// zone's entries, so travel times of 0 s and below arrive in interval 1.
// The interval is kept in the float grid, so it is limited to 2^24, the
// largest count a float holds exactly.
inline constexpr int kLargestFlowTimeInterval = 1 << 24;

inline int FlowTimeInterval(float seconds, float dt) {
    const double m = std::ceil(static_cast<double>(seconds) / 60.0 / static_cast<double>(dt));
    if (!(m >= 1.0)) return 1;
    return m < kLargestFlowTimeInterval ? static_cast<int>(m) : kLargestFlowTimeInterval;
}

}  // namespace fq
