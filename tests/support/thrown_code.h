#pragma once
// "This call throws code N": the program stops with an int error code, and
// a test asserts which one, or takes it as a value.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <utility>

namespace fqtest {

// The code f throws; none when it returns. Other exceptions pass on.
template <class F>
std::optional<int> ThrownCode(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (int code) {
        return code;
    }
    return std::nullopt;
}

// Success when f throws code; else what f did instead.
template <class F>
::testing::AssertionResult ThrowsCode(F&& f, int code) {
    try {
        std::forward<F>(f)();
    } catch (int thrown) {
        if (thrown == code) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "threw code " << thrown << ", not " << code;
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw another exception (" << e.what() << "), not code " << code;
    } catch (...) {
        return ::testing::AssertionFailure() << "threw another exception, not code " << code;
    }
    return ::testing::AssertionFailure() << "threw nothing, not code " << code;
}

}  // namespace fqtest

// The switch keeps a following else with the caller's if; more may be
// streamed into the failure message, as into EXPECT_EQ.
#define FQTEST_THROWS_CODE_(stmt, code, on_failure)                                                   \
    switch (0)                                                                                         \
    case 0:                                                                                            \
    default:                                                                                           \
        if (const ::testing::AssertionResult fqtest_thrown_ = ::fqtest::ThrowsCode([&] { stmt; }, code)) \
            ;                                                                                          \
        else                                                                                           \
            on_failure() << #stmt << " " << fqtest_thrown_.message() << "\n"

// stmt throws code: reports the code thrown instead, "nothing" or "another
// exception". ASSERT_ returns from the test on failure.
#define EXPECT_THROWS_CODE(stmt, code) FQTEST_THROWS_CODE_(stmt, code, ADD_FAILURE)
#define ASSERT_THROWS_CODE(stmt, code) FQTEST_THROWS_CODE_(stmt, code, FAIL)
