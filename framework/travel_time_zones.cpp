/*
 * Stores the travel-time entries per tracer and zone, moves them towards the outlet and turns what
 * arrives there into runoff and storage outflow. OutletRunoff reads entry 1, which Shift refills
 * from entry 2, so what is added to entry m is read there after m - 1 shifts. LinearStorageStep
 * works on the runoff arrays alone.
 */
#include "framework/travel_time_zones.h"

#include <algorithm>
#include <cmath>

void travel_time_zones::Allocate(int tracers, const std::vector<int>& intervals) {
    tracers_ = std::max(tracers, 0);
    zones_ = std::max(static_cast<int>(intervals.size()) - 1, 0);
    intervals_ = intervals;
    if (intervals_.empty()) intervals_.push_back(0);
    entries_.assign(static_cast<std::size_t>(tracers_ + 1) * static_cast<std::size_t>(zones_ + 1), {});
    for (int t = 0; t <= tracers_; ++t)
        for (int i = 1; i <= zones_; ++i)
            entries_[Slot(t, i)].assign(static_cast<std::size_t>(std::max(Intervals(i), 0)) + 1, zone_record{});
}

void travel_time_zones::Shift() {
    for (int t = 0; t <= tracers_; ++t)
        for (int i = 1; i <= zones_; ++i) {
            const int last = Intervals(i);
            if (last < 1) continue;
            zone_record* e = Entries(t, i);
            // Ascending order reads each entry before it is overwritten; descending order would
            // spread the last entry over all the others.
            for (int m = 2; m <= last; ++m) {
                e[m - 1].n = e[m].n;
                e[m - 1].sx = e[m].sx;
                e[m - 1].RelCellSum = e[m].RelCellSum;
            }
            e[last].n = e[last].sx = e[last].RelCellSum = 0.0;
        }
}

void travel_time_zones::CumulateWeights() {
    for (int i = 1; i <= zones_; ++i) {
        zone_record* e = Entries(0, i);
        // Descending order lets each sum include those behind it: n of 2, 3, 4 becomes 9, 7, 4. A
        // second call would cumulate the sums again.
        for (int m = Intervals(i); m >= 2; --m) {
            e[m - 1].n += e[m].n;
            e[m - 1].RelCellSum += e[m].RelCellSum;
        }
    }
}

void travel_time_zones::TakeStartWeights(const travel_time_zones& from) {
    for (int i = 1; i <= std::min(zones_, from.zones_); ++i) {
        zone_record* e = Entries(0, i);
        const zone_record* f = from.Entries(0, i);
        for (int m = 1; m <= std::min(Intervals(i), from.Intervals(i)); ++m) {
            e[m].n = f[m].n;
            e[m].RelCellSum = f[m].RelCellSum;
        }
    }
}

namespace fq {

void OutletRunoff(const travel_time_zones& zones, int i, runoff_array q) {
    for (int t = 0; t <= zones.Tracers(); ++t) {
        const zone_record& e = zones.Entries(t, i)[1];
        // A zone whose cells all weigh 0 delivers nothing instead of 0/0.
        q[t][i] = e.RelCellSum > 0.0 ? static_cast<float>(e.sx / e.RelCellSum) : 0.0f;
    }
}

float RecessionFactor(float dt, float k) { return std::exp(-dt / k); }

float LinearStorageStep(const_runoff_array in, runoff_array out, int i, int tracers, float h) {
    // The tracer rows hold concentrations, so they are weighted by flow: inflow 2 at 10 and old
    // outflow 6 at 2 with h = 0.5 give p = 4 and (10 + 6) / 4 = 4.
    const float q_in = in[0][i];
    const float q_out = out[0][i];
    const float p = q_in * (1.0f - h) + q_out * h;
    for (int t = 1; t <= tracers; ++t)
        out[t][i] = p > 0.0f ? (in[t][i] * q_in * (1.0f - h) + out[t][i] * q_out * h) / p : 0.0f;
    out[0][i] = p;
    return p;
}

}  // namespace fq
