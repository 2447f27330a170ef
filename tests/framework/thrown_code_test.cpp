// The test helper for "this call throws code N" itself.
#include "support/thrown_code.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void Throw17() { throw 17; }
void ThrowRuntimeError() { throw std::runtime_error("disk full"); }
void Return() {}

TEST(ThrownCode, IsTheCodeThrownOrNone) {
    EXPECT_EQ(fqtest::ThrownCode(Throw17), 17);
    EXPECT_EQ(fqtest::ThrownCode(Return), std::nullopt);
    // An exception that is not a code is neither swallowed nor turned into nullopt: it reaches the
    // caller with its type intact.
    EXPECT_THROW(fqtest::ThrownCode(ThrowRuntimeError), std::runtime_error);
}

TEST(ExpectThrowsCode, PassesOnlyForTheCodeAndSaysWhatHappenedInstead) {
    EXPECT_THROWS_CODE(Throw17(), 17);
    ASSERT_THROWS_CODE(Throw17(), 17);
    EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_CODE(Throw17(), 18), "Throw17() threw code 17, not 18");
    EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_CODE(Return(), 17), "Return() threw nothing, not code 17");
    EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_CODE(ThrowRuntimeError(), 17), "threw another exception (disk full)");
    // A double carries no what() text, so the message gives no reason, unlike the "(disk full)" of
    // the runtime_error above.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_CODE(throw 1.5, 17), "threw another exception, not code 17");
    EXPECT_FATAL_FAILURE(ASSERT_THROWS_CODE(Return(), 17), "threw nothing");
}

TEST(ExpectThrowsCode, TakesAStreamedMessageAndKeepsAnElseWithItsIf) {
    EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_CODE(Return(), 17) << "case 3", "case 3");
    bool other_branch = false;
    // The missing braces are the test: if the macro expanded to a bare if, the else would bind to
    // that one, the whole statement would be skipped and other_branch would stay false.
    if (false)
        EXPECT_THROWS_CODE(Return(), 17);
    else
        other_branch = true;
    EXPECT_TRUE(other_branch);
}

}  // namespace
