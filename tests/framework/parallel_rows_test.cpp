/*
 * Checks that work split over OpenMP threads gives what one thread would give. The first test
 * prints rows through an ordered loop, takes the text and error code of a one-thread run as the
 * reference and repeats the run with eight threads. The second fills zone records along three
 * paths, cell by cell, over the whole grid and cell by cell into blocks, and compares their counts
 * and sums. Both set the thread count through one helper, which puts the old setting back when the
 * work has returned.
 */
#include "framework/parallel_rows.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "framework/memory_handling.h"
#include "framework/zonalstatistic.h"
#include "support/thrown_code.h"

namespace {

// Runs f with the given number of threads for the parallel loops.
template <class F>
void WithThreads(int threads, F&& f) {
    // The setting stays in force for later parallel loops, so it is read before it is overwritten.
    // f has to return normally for the restore to run; RunRows turns an exception into a code
    // inside the lambda it passes.
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    f();
    omp_set_num_threads(before);
}

// Rows 1..200 print two lines each; the rows that fail print first.
std::string RunRows(int threads, int failing_a, int failing_b, int& code) {
    std::ostringstream out;
    WithThreads(threads, [&] {
        // value_or(0) makes 0 stand for a run without a failure. A failing row of 0 means none,
        // since the rows start at 1.
        code = fqtest::ThrownCode([&] {
            // A grain per row, so that every thread takes rows.
            fq::ParallelRowsInOrder(out, 1, 200, fq::kParallelGrainCells, [&](int r, std::ostream& o) {
                o << "row " << r << " a\n";
                // The throws sit between the two lines of a row, so a failing row leaves its "a"
                // line but no "b" line.
                if (r == failing_a) throw 152;
                if (r == failing_b) throw std::runtime_error("other");
                o << "row " << r << " b\n";
            });
        }).value_or(0);
    });
    return out.str();
}

// The lowest failing row decides the code, not the one that fails first in time: with 137 and 150
// failing, the text ends at row 137 even if another thread has already run row 150.
TEST(ParallelRowsInOrder, PrintsAndFailsAsOneThreadWould) {
    struct Case {
        int failing_a, failing_b, code;
        std::string tail;
    } cases[] = {
        {0, 0, 0, "row 200 a\nrow 200 b\n"},
        {137, 150, 152, "row 136 b\nrow 137 a\n"},
        {150, 137, 103, "row 136 b\nrow 137 a\n"},  // not an int: 103
    };
    for (const Case& c : cases) {
        int serial_code = -1;
        const std::string serial = RunRows(1, c.failing_a, c.failing_b, serial_code);
        EXPECT_EQ(serial_code, c.code);
        // This has to stop the test: with a shorter text the subtraction below would wrap round
        // and substr would throw.
        ASSERT_GE(serial.size(), c.tail.size());
        EXPECT_EQ(serial.substr(serial.size() - c.tail.size()), c.tail);
        // Scheduling differs from run to run, so a wrong order may show in only some of the
        // rounds.
        for (int round = 0; round < 20; ++round) {
            int code = -1;
            EXPECT_EQ(RunRows(8, c.failing_a, c.failing_b, code), serial) << c.failing_a;
            EXPECT_EQ(code, c.code);
        }
    }
}

struct Matrices : memory_handling {};

// 150 rows x 7 columns: three zones, a weight grid with some cells below
// its nodata, zone-grid nodata cells and row extents that leave some
// columns out.
TEST(ZoneStatisticsOfAGrid, SameAsCellByCellAndAlikeForEveryThreadCount) {
    constexpr int R = 150, C = 7;
    constexpr float kNo = -9999.0f;
    Matrices mh;
    float** zone = mh.matrix<float>(1, R, 1, C);
    float** value = mh.matrix<float>(1, R, 1, C);
    float** weight = mh.matrix<float>(1, R, 1, C);
    std::vector<row_extent> extents(R + 1);
    const int zone_index[4] = {0, 1, 2, 3};
    for (int r = 1; r <= R; ++r) {
        // Odd rows start at column 2, and rows end at column 7, 6 or 5: row 5 runs from 2 to 5.
        // Entry 0 is unused.
        extents[static_cast<std::size_t>(r)] = row_extent{1 + r % 2, C - r % 3};
        for (int c = 1; c <= C; ++c) {
            // As c stays below 11, the product is a multiple of 11 only where r is one, so whole
            // rows are nodata.
            zone[r][c] = (r * c) % 11 == 0 ? kNo : static_cast<float>(1 + (r + c) % 3);
            value[r][c] = 0.1f * static_cast<float>(r) + 1.0f / static_cast<float>(c);
            weight[r][c] = (r + 2 * c) % 13 == 0 ? -10000.0f : 0.3f + 0.01f * static_cast<float>(c);
        }
    }
    std::ostringstream os;
    for (float** w : {weight, static_cast<float**>(nullptr)}) {
        // The second index of parallel is the zone, the first the thread count less one; rows 0, 2
        // and 7 are filled.
        zone_record serial[4], parallel[8][4];
        int status = -1;
        zone_record* zs = serial;
        zonalstatistic cells(status, os, nullptr, 0, w, R, C, &zs, 3, 2001, 3, "unused.sta", 0, nullptr);
        ASSERT_EQ(status, 0);
        cells.StartStep();
        // The nodata test must come before the lookup, as -9999 would index outside zone_index.
        for (int r = 1; r <= R; ++r)
            for (int c = extents[static_cast<std::size_t>(r)].first; c <= extents[static_cast<std::size_t>(r)].last; ++c)
                if (zone[r][c] != kNo) cells.AddCell(r, c, zone_index[static_cast<int>(zone[r][c])], value[r][c]);
        for (int threads : {1, 3, 8}) {
            zone_record* zp = parallel[threads - 1];
            zonalstatistic grid(status, os, nullptr, 0, w, R, C, &zp, 3, 2001, 3, "unused.sta", 0, nullptr);
            grid.StartStep();
            WithThreads(threads, [&] { grid.AddGrid(value, zone, extents.data(), kNo, zone_index); });
            // Cell by cell in the blocks of a parallel pass: the same bits.
            zone_record by_block[4];
            zone_record* zb = by_block;
            zonalstatistic cells_in_blocks(status, os, nullptr, 0, w, R, C, &zb, 3, 2001, 3, "unused.sta", 0, nullptr);
            cells_in_blocks.StartStep();
            const fq::row_blocks blocks = fq::RowBlocks(R);
            // StartBlocks comes before the parallel pass and AddBlocks after it. In between, each
            // cell carries its block number b, so a sum belongs to a block and not to a thread.
            cells_in_blocks.StartBlocks(blocks);
            const fq::grid_domain domain{R, C, extents.data(), zone, kNo};
            WithThreads(threads, [&] {
                fq::ParallelForEachDomainCellInBlocks(domain, blocks, [&](int b, int r, int c) {
                    cells_in_blocks.AddCellToBlock(b, r, c, zone_index[static_cast<int>(zone[r][c])], value[r][c]);
                });
            });
            cells_in_blocks.AddBlocks();
            for (int z = 1; z <= 3; ++z) {
                EXPECT_EQ(by_block[z].n, zp[z].n);
                EXPECT_EQ(by_block[z].sx, zp[z].sx);
                EXPECT_EQ(by_block[z].RelCellSum, zp[z].RelCellSum);
            }
            for (int z = 1; z <= 3; ++z) {
                SCOPED_TRACE(testing::Message() << "zone " << z << ", threads " << threads);
                // Counts are exact; sums as near as the order of adding allows.
                EXPECT_EQ(zp[z].n, serial[z].n);
                EXPECT_NEAR(zp[z].RelCellSum, serial[z].RelCellSum, 1e-12 * serial[z].RelCellSum);
                EXPECT_NEAR(zp[z].sx, serial[z].sx, 1e-12 * serial[z].sx);
                // Bit for bit the same for every thread count.
                EXPECT_EQ(zp[z].sx, parallel[0][z].sx);
                // For one thread this compares parallel[0] with itself, so 1 must stay first in
                // the list of thread counts.
                EXPECT_EQ(zp[z].RelCellSum, parallel[0][z].RelCellSum);
            }
        }
    }
    // A series that is off leaves the records as they are.
    zone_record off[4];
    // The preset 5 would show both a reset and an added value.
    off[1].n = 5.0;
    int status = -1;
    zone_record* zo = off;
    zonalstatistic s(status, os, nullptr, 0, weight, R, C, &zo, 3, 1000, 3, "unused.sta", 0, nullptr);
    s.AddGrid(value, zone, extents.data(), kNo, zone_index);
    EXPECT_EQ(off[1].n, 5.0);
    EXPECT_EQ(off[2].n, 0.0);
    for (float** g : {zone, value, weight}) mh.FreeMatrix(g, 1, R, 1, C);
}

}  // namespace
