/*
 * Checks that per-block sums, collected in parallel and then added to the travel time zones, give
 * bit for bit the same result on any tested number of threads. Collect runs the whole path:
 * allocate the zones, start the sums for the number of blocks, fill them in a parallel loop, add
 * them to the zones. One thread gives the reference that the runs on 3 and 8 are compared with. A
 * second test checks how the number of blocks shrinks when their sums would need too much memory.
 */
#include "framework/travel_time_blocks.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/parallel_errors.h"
#include "framework/row_blocks.h"

namespace {

// Cells of a 300 x 7 grid into zone 1 (three intervals) or zone 2 (one),
// tracer 0 and 1, in blocks of rows on the given threads, onto entries that
// hold water from earlier steps.
travel_time_zones Collect(int threads, double& added) {
    travel_time_zones z;
    z.Allocate(1, {0, 3, 1});
    for (int t = 0; t <= 1; ++t)
        for (int i = 1; i <= 2; ++i)
            for (int m = 1; m <= z.Intervals(i); ++m) z.Entries(t, i)[m] = {0.5 * m, 1.0 / 3.0 + t, 0.0, 0.0, 2.0};
    constexpr int kRows = 300, kCols = 7;
    // The blocks are cut from the row count alone, not from the threads. This keeps the grouping
    // of the additions, and so the rounding, the same in every run.
    const fq::row_blocks blocks = fq::RowBlocks(kRows);
    fq::travel_time_blocks sums;
    sums.Start(z, blocks.count);
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    fq::ParallelForRowBlocks(blocks, 100000, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            for (int c = 1; c <= kCols; ++c) {
                const int i = (r + c) % 3 == 0 ? 2 : 1;
                // Stays within the intervals allocated above: 1 to 3 in zone 1, 1 in zone 2. Cell
                // (1, 1) goes to zone 1, entry 2; cell (1, 2) goes to zone 2.
                const int m = i == 2 ? 1 : 1 + (r * c) % 3;
                const double v = std::sin(0.37 * r + c) + 1.1;
                for (int t = 0; t <= 1; ++t) {
                    // No lock is needed: the entries belong to block b, which is worked on by one
                    // thread.
                    fq::entry_sums& e = sums.Entries(b, t, i)[m];
                    e.n += 1.0;
                    e.sx += v * (t + 1);
                    e.rel_cell_sum += 0.25 * c;
                }
            }
    });
    // The thread count is global to the program, so it is put back for the tests that follow.
    omp_set_num_threads(before);
    sums.AddTo(z);
    // A serial reference sum in plain row order. It rounds differently from the block sums, so it
    // can only be compared within a tolerance.
    added = 0.0;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) added += std::sin(0.37 * r + c) + 1.1;
    return z;
}

double SumOf(const travel_time_zones& z, int t) {
    double s = 0.0;
    for (int i = 1; i <= 2; ++i)
        for (int m = 1; m <= z.Intervals(i); ++m) s += z.Entries(t, i)[m].sx;
    return s;
}

TEST(TravelTimeBlocks, EveryCellOnceTheSameBitsOnAnyNumberOfThreads) {
    fq::AdaptGrainToLoad(false);  // ctest's other processes keep the machine busy
    double added = 0.0;
    const travel_time_zones one = Collect(1, added);
    const double before = 4 * (1.0 / 3.0);  // what the four entries held for tracer 0
    EXPECT_NEAR(SumOf(one, 0), before + added, 1e-9 * added);
    // Tracer 1 started at 4/3 in each of the four entries and got twice the amount per cell, hence
    // the doubled tolerance.
    EXPECT_NEAR(SumOf(one, 1), 4 * (4.0 / 3.0) + 2.0 * added, 2e-9 * added);
    double cells = 0.0;
    for (int i = 1; i <= 2; ++i)
        for (int m = 1; m <= one.Intervals(i); ++m) cells += one.Entries(0, i)[m].n - 0.5 * m;
    // Taking off the starting value 0.5 * m leaves the cell count. Halves and whole numbers of
    // this size are exact in a double, so equality holds.
    EXPECT_EQ(cells, 300.0 * 7.0);
    for (int threads : {3, 8}) {
        double again = 0.0;
        const travel_time_zones z = Collect(threads, again);
        for (int t = 0; t <= 1; ++t)
            for (int i = 1; i <= 2; ++i)
                for (int m = 0; m <= z.Intervals(i); ++m) {
                    SCOPED_TRACE(testing::Message() << threads << " threads, tracer " << t << ", zone " << i
                                                    << ", entry " << m);
                    // Exact comparison on purpose, as a tolerance would hide a dependence on the
                    // order of addition. Entry 0, which no cell adds to, is compared as well.
                    EXPECT_EQ(z.Entries(t, i)[m].n, one.Entries(t, i)[m].n);
                    EXPECT_EQ(z.Entries(t, i)[m].sx, one.Entries(t, i)[m].sx);
                    EXPECT_EQ(z.Entries(t, i)[m].RelCellSum, one.Entries(t, i)[m].RelCellSum);
                    // What the sums do not touch stays.
                    EXPECT_EQ(z.Entries(t, i)[m].zonenwert, 0.0);
                }
    }
    fq::AdaptGrainToLoad(true);
}

TEST(TravelTimeBlocks, FewerBlocksWhereTheirSumsWouldTakeTooMuchMemory) {
    struct Case {
        int nrows;
        std::size_t bytes_per_block;
        int count, rows_per_block;
    };
    // The count is the budget over the bytes per block, rounded down but at least 1 if there are
    // rows: 16 / 3 gives 5. Rows per block are rounded up: 1000 / 16 = 62.5 gives 63.
    const Case cases[] = {
        {100, 1000, 64, 2},                     // as RowBlocks
        {10, 1, 10, 1},                         // a row a block
        {1000, std::size_t{1} << 20, 16, 63},   // 16 of a budget of 16 MB
        {1000, std::size_t{3} << 20, 5, 200},   // 5 fit
        {1000, std::size_t{64} << 20, 1, 1000}, // one block, however large
        {0, 1000, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nrows << " rows, " << k.bytes_per_block << " bytes");
        const fq::row_blocks b = fq::RowBlocksWithin(k.nrows, k.bytes_per_block);
        EXPECT_EQ(b.count, k.count);
        EXPECT_EQ(b.rows_per_block, k.rows_per_block);
        // The full 64 blocks are left out because they can have empty ones at the end: 100 rows at
        // 2 a block fill only 50.
        if (b.count < 64 && b.count > 0) {
            // Reduced: every row in one block, no block empty.
            EXPECT_EQ(b.FirstRow(0), 1);
            EXPECT_EQ(b.LastRow(b.count - 1), k.nrows);
            // With 16 blocks of 63 rows the last one starts at 15 * 63 + 1 = 946 and is cut off at
            // row 1000.
            EXPECT_LE(b.FirstRow(b.count - 1), b.LastRow(b.count - 1));
        }
    }
}

}  // namespace
