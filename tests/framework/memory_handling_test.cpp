/*
 * Checks grid memory: how rows are divided into blocks, and how matrices and layered stacks are
 * allocated zeroed, released, or refused with a message and a code. The block rule is tested by
 * itself first; the matrix test then relies on the same block sizes when it checks which rows are
 * contiguous. Bounds are given as first and last index, yet index 0 is usable too, so a count is
 * the last index plus one.
 */
#include "framework/memory_handling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "framework/matrix_blocks.h"
#include "support/thrown_code.h"

namespace {

class Probe : public memory_handling {
public:
    explicit Probe(std::ostream& os) : memory_handling(os) { object_name = "probe"; }
};

// The bounds are last indices, so the expected blocks add up to last_row + 1: 22 + 2 + 1 = 25 for
// last_row 24.
struct BlockCase {
    long last_row, last_col, elem;
    std::vector<long> blocks;
};

class MatrixBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(MatrixBlocks, FollowTheBlockRule) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(fq::matrix_block_rows(c.last_row, c.last_col, c.elem), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixBlocks,
    ::testing::Values(BlockCase{24, 10, 4, {22, 2, 1}},                // 25 rows of 44 bytes
                      BlockCase{1000, 1000, 4, {523, 261, 130, 65, 22}},  // rest <= 5 %
                      BlockCase{0, 0, 4, {1}},
                      BlockCase{24, 10, 8, {23, 1, 1}},                 // 25 rows of 88 bytes
                      BlockCase{1000, 1000, 8, {523, 261, 130, 65, 22}}));

TEST(MatrixBlocks, NoBlockReachesTwoGiB) {
    // 60000 x 10000 floats: 2.4 GB in all.
    const long r = 59999, c = 9999;
    long rows = 0;
    for (long g : fq::matrix_block_rows(r, c, 4)) {
        // A row has 10000 * 4 = 40000 bytes, which allows at most 53687 rows in a block and forces
        // the 60000 rows into two or more.
        EXPECT_LE(static_cast<double>(g) * (c + 1) * 4, 2147480000.0);
        rows += g;
    }
    EXPECT_EQ(rows, r + 1);
}

TEST(Log2Count, SmallestPowerOfTwoNotBelow) {
    Probe p(std::cout);
    const std::pair<double, double> cases[] = {{1, 0}, {0.5, 0}, {0, 0}, {2, 1}, {1024, 10}, {1025, 11}};
    for (auto [x, n] : cases) EXPECT_EQ(p.Log2Count(x), n) << x;
}

TEST(Matrix, RowsLieInBlocksAndStartZero) {
    std::ostringstream os;
    Probe p(os);
    float** m = p.matrix<float>(1, 24, 1, 10);
    for (long r = 0; r <= 24; ++r)
        for (long c = 0; c <= 10; ++c) ASSERT_EQ(m[r][c], 0.0f) << r << "," << c;
    // Blocks of 22, 2 and 1 rows: contiguous inside a block.
    for (long r = 1; r < 22; ++r) EXPECT_EQ(m[r], m[r - 1] + 11);
    // Row 22 begins the second block, so the loop above stops before it: its distance from row 21
    // is left open.
    EXPECT_EQ(m[23], m[22] + 11);
    m[24][10] = 5.0f;
    p.FreeMatrix(m, 1, 24, 1, 10);

    double** d = p.matrix<double>(1, 3, 1, 4);
    d[3][4] = 1.5;
    EXPECT_EQ(d[0][0], 0.0);
    p.FreeDoubleMatrix(d, 1, 3, 1, 4);
}

TEST(Matrix, NullReleasesAreHarmless) {
    std::ostringstream os;
    Probe p(os);
    p.FreeMatrix(nullptr, 1, 5, 1, 5);
    p.FreeDoubleMatrix(nullptr, 1, 5, 1, 5);
    p.FreeMatrix3D(nullptr, 1, 5, 1, 5, 3);
    // A stack whose layers were never allocated.
    auto** layers = static_cast<float***>(std::calloc(4, sizeof(float**)));
    // calloc leaves all four layer pointers null. The array itself goes to FreeMatrix3D and is not
    // freed again here.
    p.FreeMatrix3D(layers, 1, 3, 1, 5, 5);
    EXPECT_EQ(os.str(), "");
}

TEST(Matrix, TooLongRowsAreRefused) {
    std::ostringstream os;
    Probe p(os);
    // One row of 600000001 floats takes 2400000004 bytes. The double case below needs about as
    // much but reports a different text.
    EXPECT_THROWS_CODE(p.matrix<float>(1, 1, 1, 600000000L), 1);
    EXPECT_EQ(os.str(), "too long matrix rows\n");
    os.str("");
    EXPECT_THROW(p.matrix<double>(1, 1, 1, 300000000L), int);
    EXPECT_EQ(os.str(), "too long grid rows\n");
}

TEST(Matrix3D, EveryElementIsZeroAndHoldsItsOwnValue) {
    std::ostringstream os;
    Probe p(os);
    // [row 0..3][column 0..24][layer 0..2]: the columns of a row lie in
    // blocks of several, so a layer too few would overlap the next column.
    constexpr int R = 3, C = 24, L = 2;
    float*** s = p.AllocMatrix3D(1, R, 1, C, L);
    // Distinct for each element, since 10 * c + l + 1 reaches at most 243, and never 0, so a lost
    // write shows as well.
    const auto value = [](int r, int c, int l) { return static_cast<float>(1000 * r + 10 * c + l + 1); };
    for (int r = 0; r <= R; ++r)
        for (int c = 0; c <= C; ++c)
            for (int l = 0; l <= L; ++l) {
                ASSERT_EQ(s[r][c][l], 0.0f) << r << "," << c << "," << l;
                s[r][c][l] = value(r, c, l);
            }
    // Read back only after every write: elements that share memory show.
    for (int r = 0; r <= R; ++r)
        for (int c = 0; c <= C; ++c)
            for (int l = 0; l <= L; ++l) ASSERT_EQ(s[r][c][l], value(r, c, l)) << r << "," << c << "," << l;
    p.FreeMatrix3D(s, 1, R, 1, C, L);
    EXPECT_EQ(os.str(), "");
}

TEST(AllocationError, NamesTheObjectAndThrowsTheCode) {
    std::ostringstream os;
    Probe p(os);
    ASSERT_THROWS_CODE(p.AllocationError(7), 7);
    EXPECT_EQ(os.str(), "Speicherbelegungsfehler in probe (7\n");
    void* b = p.CallocOrFail(16, 3);
    EXPECT_EQ(static_cast<char*>(b)[15], 0);
    std::free(b);
}

}  // namespace
