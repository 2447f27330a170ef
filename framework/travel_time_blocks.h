#pragma once
// Sums into travel-time zones from fixed blocks of rows in parallel: each
// block adds its cells into zeroed entries of its own, and the blocks are
// added to the zones in block order afterwards, so that the sums do not
// depend on the number of threads (see row_blocks).
#include <cstddef>
#include <vector>

#include "framework/travel_time_zones.h"

namespace fq {

// What a cell adds to an entry.
struct entry_sums {
    double n = 0.0, sx = 0.0, rel_cell_sum = 0.0;
};

class travel_time_blocks {
public:
    // Zeroed entries for blocks 0..blocks-1, shaped as those of zones
    // (tracers 0..T, zones 1..N, entries 0..intervals). Allocates only
    // when the shape grows.
    void Start(const travel_time_zones& zones, int blocks);
    // Entries 0..intervals of tracer t and zone i in block b.
    entry_sums* Entries(int b, int t, int i) {
        return sums_.data() + static_cast<std::size_t>(b) * per_block_ + offset_[Slot(t, i)];
    }
    // Adds each block's sums to the entries of zones, block by block.
    void AddTo(travel_time_zones& zones) const;
    // The bytes of one block's entries for zones.
    static std::size_t BytesPerBlock(const travel_time_zones& zones);

private:
    std::size_t Slot(int t, int i) const {
        return static_cast<std::size_t>(t) * static_cast<std::size_t>(zones_ + 1) + static_cast<std::size_t>(i);
    }

    int tracers_ = 0, zones_ = 0, blocks_ = 0;
    std::vector<std::size_t> offset_;  // per slot (tracer, zone): its first entry within a block
    std::vector<int> intervals_;       // per zone
    std::size_t per_block_ = 0;
    std::vector<entry_sums> sums_;
};

}  // namespace fq
