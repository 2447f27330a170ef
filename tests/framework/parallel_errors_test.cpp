#include "framework/parallel_errors.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>

namespace {

TEST(ParallelErrors, FirstCodeOfSeveralThrowingIterationsLeavesTheRegion) {
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        fq::parallel_errors errors;
        std::atomic<bool> thrown[9] = {};
#pragma omp parallel for num_threads(threads) schedule(static, 1)
        for (int i = 1; i <= 64; ++i)
            errors.Capture([&] {
                if (i % 8 == 0) {
                    thrown[i / 8] = true;
                    throw 40 + i / 8;  // 41..48
                }
            });
        int code = 0;
        try {
            errors.Rethrow();
            FAIL() << "no code rethrown";
        } catch (int c) {
            code = c;
        }
        ASSERT_GE(code, 41);
        ASSERT_LE(code, 48);
        EXPECT_TRUE(thrown[code - 40]);  // a code that was thrown, unchanged
        if (threads == 1) {
            // In order, the first failure stops every later body.
            EXPECT_EQ(code, 41);
            for (int k = 2; k <= 8; ++k) EXPECT_FALSE(thrown[k]) << k;
        }
    }
}

TEST(ParallelErrors, OtherExceptionsBecome103) {
    int code = 0;
    try {
        fq::ParallelFor(1, 100, [](long i) {
            if (i == 50) throw std::runtime_error("boom");
        });
    } catch (int c) {
        code = c;
    }
    EXPECT_EQ(code, 103);
}

TEST(ParallelErrors, ALoopWithoutErrorsRunsEveryIterationAndThrowsNothing) {
    std::atomic<long> sum{0};
    EXPECT_NO_THROW(fq::ParallelFor(1, 1000, [&](long i) { sum += i; }));
    EXPECT_EQ(sum.load(), 500500);
}

TEST(ParallelErrors, ACodeOfZeroIsStillAnError) {
    fq::parallel_errors errors;
    errors.Capture([] { throw 0; });
    EXPECT_TRUE(errors.Failed());
    int code = -1;
    try {
        errors.Rethrow();
    } catch (int c) {
        code = c;
    }
    EXPECT_EQ(code, 0);
}

}  // namespace
