/*
 * Chooses how many rows go into each block by halving the bytes still to place. The layout depends
 * on the arguments alone, so allocation and release can each work it out and agree.
 */
#include "framework/matrix_blocks.h"

#include <algorithm>
#include <cmath>

namespace fq {

// 5 goes to 2.5, 1.25 and 0.625, giving 3: the exponent of the smallest power of two not below x.
double log2_count(double x) {
    double n = 0.0;
    while (x > 1.0) {
        x /= 2.0;
        n += 1.0;
    }
    return n;
}

bool matrix_row_too_long(long last_col, long elem_size) {
    const double row = static_cast<double>(last_col + 1) * static_cast<double>(elem_size);
    return row + kBlockOverhead > kMaxBlockBytes;
}

std::vector<long> matrix_block_rows(long last_row, long last_col, long elem_size) {
    std::vector<long> blocks;
    const long nrows = last_row + 1;
    const double w = static_cast<double>(last_col + 1) * static_cast<double>(elem_size);
    const double total = static_cast<double>(nrows) * w;
    const double small_rest = std::trunc(total * 0.05);
    double remaining = total;
    long first = 0;
    for (;;) {
        const double p = log2_count(remaining + kBlockOverhead);
        const double pow_p = std::ldexp(1.0, static_cast<int>(p));
        const double pow_p1 = std::ldexp(1.0, static_cast<int>(p) - 1);
        // The last block takes what remains once that is at most 5% of the total, or once half the
        // power of two can't hold a row.
        if ((remaining <= small_rest && pow_p < kMaxBlockBytes) || pow_p1 < w + kBlockOverhead) {
            blocks.push_back(nrows - first);
            return blocks;
        }
        // For 1000 rows of 4000 bytes the blocks get 524, 262, 131, 65 and 18 rows.
        long g = static_cast<long>(std::floor(std::min(pow_p1 - kBlockOverhead, kMaxBlockBytes) / w));
        // At least one row, so the loop advances.
        g = std::max(1L, std::min(g, nrows - first));
        blocks.push_back(g);
        remaining = static_cast<double>(nrows - g - first) * w;
        if (remaining <= 0.0) return blocks;
        first += g;
    }
}

}  // namespace fq
