/*
 * Checks that an int thrown in a step becomes the code itself, other exceptions become 103, and no
 * failure gives 0.
 */
#include "app/release_errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Has no std::exception base, so a handler for that type does not catch it.
struct not_a_standard_exception {};

// Every step runs; the first failure's code is kept, whatever was thrown.
TEST(ReleaseErrors, EveryStepRunsAndTheFirstCodeIsKept) {
    struct Case {
        const char* name;
        void (*first)();
        int expected;
    };
    const Case cases[] = {
        {"int", [] { throw 23; }, 23},
        {"standard exception", [] { throw std::runtime_error("disk full"); }, 103},
        {"any other exception", [] { throw not_a_standard_exception{}; }, 103},
        {"nothing", [] {}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fq::release_errors errors;
        int ran = 0;
        errors.Run(c.first);
        // Counts before throwing; 11 is kept only when the first step threw nothing, while an
        // earlier 23 stays 23.
        errors.Run([&] {
            ++ran;
            throw 11;
        });
        errors.Run([&] { ++ran; });
        EXPECT_EQ(ran, 2);
        EXPECT_EQ(errors.First(), c.expected);
    }
    fq::release_errors clean;
    clean.Run([] {});
    EXPECT_EQ(clean.First(), 0);
}

}  // namespace
