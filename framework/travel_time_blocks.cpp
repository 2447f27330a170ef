/*
 * Keeps the sums of all blocks in one flat array, ordered by block, tracer, zone and entry. Start
 * sizes and zeroes it and records where each tracer and zone begins within a block; callers then
 * fill it through Entries, and AddTo adds it to the zones. AddTo goes by the counts stored in
 * Start, so it needs zones of that same shape.
 */
#include "framework/travel_time_blocks.h"

#include <algorithm>

namespace fq {

namespace {

std::size_t EntriesPerBlock(const travel_time_zones& zones) {
    std::size_t n = 0;
    // The added 1 is entry 0: zones of 3 and 2 intervals with one tracer need (4 + 3) * 2 = 14
    // entries.
    for (int i = 1; i <= zones.Zones(); ++i) n += static_cast<std::size_t>(std::max(zones.Intervals(i), 0)) + 1;
    return n * (static_cast<std::size_t>(zones.Tracers()) + 1);
}

}  // namespace

std::size_t travel_time_blocks::BytesPerBlock(const travel_time_zones& zones) {
    return EntriesPerBlock(zones) * sizeof(entry_sums);
}

void travel_time_blocks::Start(const travel_time_zones& zones, int blocks) {
    tracers_ = zones.Tracers();
    zones_ = zones.Zones();
    blocks_ = std::max(blocks, 0);
    intervals_.assign(static_cast<std::size_t>(zones_) + 1, 0);
    offset_.assign(Slot(tracers_, zones_) + 1, 0);
    std::size_t at = 0;
    for (int t = 0; t <= tracers_; ++t)
        for (int i = 1; i <= zones_; ++i) {
            intervals_[static_cast<std::size_t>(i)] = std::max(zones.Intervals(i), 0);
            offset_[Slot(t, i)] = at;
            at += static_cast<std::size_t>(intervals_[static_cast<std::size_t>(i)]) + 1;
        }
    per_block_ = at;
    // Also zeroes the sums left from an earlier use, which AddTo would otherwise add again.
    sums_.assign(per_block_ * static_cast<std::size_t>(blocks_), entry_sums{});
}

void travel_time_blocks::AddTo(travel_time_zones& zones) const {
    for (int b = 0; b < blocks_; ++b) {
        const entry_sums* block = sums_.data() + static_cast<std::size_t>(b) * per_block_;
        for (int t = 0; t <= tracers_; ++t)
            for (int i = 1; i <= zones_; ++i) {
                const entry_sums* from = block + offset_[Slot(t, i)];
                zone_record* to = zones.Entries(t, i);
                for (int m = 0; m <= intervals_[static_cast<std::size_t>(i)]; ++m) {
                    to[m].n += from[m].n;
                    to[m].sx += from[m].sx;
                    to[m].RelCellSum += from[m].rel_cell_sum;
                }
            }
    }
}

}  // namespace fq
