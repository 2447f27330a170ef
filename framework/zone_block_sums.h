#pragma once
// Per-zone sums over a grid that come out the same on any number of
// threads: one set of sums per block of rows (see row_blocks) and zone,
// each filled from zero by the block's one thread, and added in block order
// afterwards. Sums is the record of one zone's sums (a struct of doubles
// with +=, or a double).
#include <cstddef>
#include <vector>

#include "framework/row_blocks.h"

namespace fq {

template <class Sums>
class zone_block_sums {
public:
    // Zero sums for zones 0..zones of every block.
    void Start(const row_blocks& blocks, int zones) {
        blocks_ = blocks.count;
        per_block_ = static_cast<std::size_t>(zones) + 1;
        sums_.assign(static_cast<std::size_t>(blocks_) * per_block_, Sums{});
    }
    // The sums of zone z in block b; only the block's thread writes them.
    Sums& At(int block, int z) { return sums_[static_cast<std::size_t>(block) * per_block_ + static_cast<std::size_t>(z)]; }
    // add(z, sums) for every block in block order, zones in ascending order
    // within a block; then nothing is held.
    template <class Add>
    void AddInBlockOrder(Add&& add) {
        for (int b = 0; b < blocks_; ++b) {
            const Sums* s = sums_.data() + static_cast<std::size_t>(b) * per_block_;
            for (std::size_t z = 0; z < per_block_; ++z) add(static_cast<int>(z), s[z]);
        }
        blocks_ = 0;
    }
    bool Started() const { return blocks_ > 0; }
    // Frees the memory of the sums.
    void Clear() {
        std::vector<Sums>().swap(sums_);
        blocks_ = 0;
    }

private:
    std::vector<Sums> sums_;
    std::size_t per_block_ = 0;
    int blocks_ = 0;
};

}  // namespace fq
