#include "framework/parallel_errors.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>

namespace {

TEST(ParallelErrors, FirstCodeOfSeveralThrowingIterationsLeavesTheRegion) {
    fq::parallel_errors errors;
    std::atomic<int> thrown{0};
#pragma omp parallel for num_threads(4) schedule(static, 1)
    for (int i = 1; i <= 64; ++i)
        errors.Capture([&] {
            if (i % 8 == 0) {
                ++thrown;
                throw 40 + i / 8;  // 41..48
            }
        });
    EXPECT_GE(thrown.load(), 1);
    try {
        errors.Rethrow();
        FAIL() << "no code rethrown";
    } catch (int code) {
        EXPECT_GE(code, 41);
        EXPECT_LE(code, 48);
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
    EXPECT_THROW(errors.Rethrow(), int);
}

}  // namespace
