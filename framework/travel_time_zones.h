#pragma once
// Runoff concentration per zone: travel-time zones that delay the water of
// each cell by its interval, and the linear storage through which the water
// arriving at the zone's outlet leaves it. The soil model runs them over its
// subbasins, surface routing over the zones of the zone grid.
#include <vector>

#include "framework/runoff_arrays.h"
#include "framework/zone_record.h"

// Per tracer 0..T and zone 1..N the entries 0..intervals of the zone: entry
// m holds what reaches the outlet m steps later, entry 1 what arrives in
// the current step; entry 0 is never read. n, sx and RelCellSum accumulate
// and move on each step, zonenwert (= m) and rel (the share of the zone's
// weight with interval m) stay.
class travel_time_zones {
public:
    // intervals[i] for zones 1..N (element 0 unused); every entry zeroed.
    void Allocate(int tracers, const std::vector<int>& intervals);

    zone_record* Entries(int t, int i) { return entries_[Slot(t, i)].data(); }
    const zone_record* Entries(int t, int i) const { return entries_[Slot(t, i)].data(); }
    int Intervals(int i) const { return intervals_[static_cast<std::size_t>(i)]; }
    int Tracers() const { return tracers_; }
    int Zones() const { return zones_; }

    // The start of a step: each entry takes the content of the one after
    // it and the last entry is emptied.
    void Shift();
    // Entry m of tracer 0 adds n and RelCellSum of every entry after it,
    // so that the direct-runoff zones hold the weight of all cells with an
    // interval of m or more.
    void CumulateWeights();
    // Every entry of tracer 0 takes n and RelCellSum of the same entry of
    // from, so that zones filled later (interflow) start with the weights
    // of the cells whose water has not arrived yet, as the direct-runoff
    // zones do; started empty, their outlet means would be over the
    // arrived cells only, and the warm-up would create water.
    void TakeStartWeights(const travel_time_zones& from);

private:
    std::size_t Slot(int t, int i) const {
        return static_cast<std::size_t>(t) * static_cast<std::size_t>(zones_ + 1) + static_cast<std::size_t>(i);
    }

    int tracers_ = 0;
    int zones_ = 0;
    std::vector<int> intervals_;
    std::vector<std::vector<zone_record>> entries_;
};

namespace fq {

// The mean runoff arriving at the outlet of zone i: per tracer 0..T, sx /
// RelCellSum of entry 1 into q[t][i]; 0 where the entry holds no weight.
void OutletRunoff(const travel_time_zones& zones, int i, runoff_array q);

// exp(-dt / k) in single precision, dt and k in minutes.
float RecessionFactor(float dt, float k);

// One step of the linear storage of zone i with recession factor h: the
// outflow P = in·(1 − h) + out·h becomes out[0][i]; the tracer rows of out
// take the concentration of the mixed water (0 without water). Returns P.
// The storage content is out[0][i]·h / (1 − h), so that in = P + its change.
float LinearStorageStep(const_runoff_array in, runoff_array out, int i, int tracers, float h);

}  // namespace fq
