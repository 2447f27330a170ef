#pragma once
// Block layout of the model's row-pointer matrices: rows are placed in a
// few large zero-filled blocks, none reaching 2 GiB.
#include <vector>

namespace fq {

// Largest block the allocator asks for, in bytes.
inline constexpr double kMaxBlockBytes = 2147480000.0;
// Per-allocation overhead the block rule reserves, in bytes.
inline constexpr double kBlockOverhead = 24.0;

// Number of halvings of x until it is at most 1 (0 when x <= 1).
double log2_count(double x);

// True when one row of (last_col + 1) elements of elem_size bytes, plus the
// overhead, does not fit one block.
bool matrix_row_too_long(long last_col, long elem_size);

// Rows per block, in order, for a matrix with rows 0..last_row and columns
// 0..last_col. The caller has checked matrix_row_too_long first.
std::vector<long> matrix_block_rows(long last_row, long last_col, long elem_size);

}  // namespace fq
