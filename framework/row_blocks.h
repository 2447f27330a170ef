#pragma once
// Fixed blocks of whole rows for sums over a grid that must come out the
// same on any number of threads: each block is summed on one thread, from
// zero, and the blocks' sums are added in block order afterwards. The
// blocks depend on the number of rows (and, for RowBlocksWithin, on the
// memory of a block's sums) only, never on the threads.
#include <algorithm>
#include <cstddef>

#include "framework/parallel_errors.h"

namespace fq {

struct row_blocks {
    int nrows = 0;
    int count = 0;           // blocks; 0 for a grid without rows
    int rows_per_block = 1;

    int FirstRow(int block) const { return block * rows_per_block + 1; }
    int LastRow(int block) const { return std::min(nrows, (block + 1) * rows_per_block); }
};

// At most 64 blocks: enough for the threads of a machine, few enough that
// adding the blocks stays cheap with many zones.
inline row_blocks RowBlocks(int nrows) {
    row_blocks b;
    if (nrows < 1) return b;
    b.nrows = nrows;
    b.count = std::min(nrows, 64);
    b.rows_per_block = (nrows + b.count - 1) / b.count;
    return b;
}

// As RowBlocks, with fewer blocks where each block's sums take memory:
// at most as many as fit a budget of bytes_per_block each, at least one.
// The count depends on the grid and the sums only.
inline row_blocks RowBlocksWithin(int nrows, std::size_t bytes_per_block) {
    constexpr std::size_t kBudget = std::size_t{16} << 20;
    row_blocks b = RowBlocks(nrows);
    if (b.count < 1 || bytes_per_block == 0) return b;
    const std::size_t fit = std::max<std::size_t>(kBudget / bytes_per_block, 1);
    if (fit >= static_cast<std::size_t>(b.count)) return b;
    b.count = static_cast<int>(fit);
    b.rows_per_block = (nrows + b.count - 1) / b.count;
    b.count = (nrows + b.rows_per_block - 1) / b.rows_per_block;
    return b;
}

// body(block, first_row, last_row) for every block, blocks in parallel
// (see ParallelFor; a row is worth ncols cells). The first error code is
// thrown after the loop.
template <class Body>
void ParallelForRowBlocks(const row_blocks& blocks, long ncols, Body&& body) {
    ParallelFor(0, blocks.count - 1, static_cast<long>(blocks.rows_per_block) * ncols, [&](long b) {
        const int block = static_cast<int>(b);
        body(block, blocks.FirstRow(block), blocks.LastRow(block));
    });
}

}  // namespace fq
