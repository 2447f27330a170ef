/*
 * Tests the checks that refuse bad input values by writing a message that names the place and
 * throwing an int code. The first test asks only for the verdict on a value and its bounds. The
 * others call the checks that take a stream, a place and a code, and watch for the throw and, in
 * one test, the exact message.
 */
#include "framework/value_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "support/thrown_code.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct bounds_case {
    double v;
    fq::value_bounds b;
    bool ok;
};

TEST(ValueChecks, BoundsTakeTheirEndsAsDeclared) {
    // Inside leaves both ends out and Between takes them in, so 2.0 fails Inside(0, 2) while 5.0
    // passes Between(5, 5). NaN and the infinities fail even where no limit is set.
    const bounds_case cases[] = {
        {0.0, fq::kNonNegative, true},  {-1e-300, fq::kNonNegative, false}, {0.0, fq::kPositive, false},
        {1e-300, fq::kPositive, true},  {1.0, fq::kFraction, true},         {1.0000001, fq::kFraction, false},
        {2.0, fq::Inside(0, 2), false}, {1.999, fq::Inside(0, 2), true},    {kNan, fq::kAnyFinite, false},
        {kInf, fq::AtLeast(0), false},  {-kInf, fq::kAnyFinite, false},     {5.0, fq::Between(5, 5), true},
    };
    for (const auto& c : cases) EXPECT_EQ(fq::InBounds(c.v, c.b), c.ok) << c.v;
}

TEST(ValueChecks, RefusalNamesPlaceValueAndRangeAndThrowsTheCode) {
    std::ostringstream os;
    fq::value_place p;
    p.file = "soil.cntrl";
    p.line = 12;
    p.section = "soil 3, horizon 2";
    p.name = "ksat";
    ASSERT_THROWS_CODE(fq::CheckValue(os, kNan, fq::kNonNegative, p, 29), 29) << "nan passed";
    EXPECT_EQ(os.str(), "value refused in soil.cntrl, line 12, soil 3, horizon 2, ksat: nan; "
                        "expected a finite number >= 0\n");

    // Parts of the place that are not set, here line, section and name, leave no trace in the
    // message.
    std::ostringstream grid;
    fq::value_place cell;
    cell.file = "gwlevel.grd";
    cell.row = 3;
    cell.col = 7;
    EXPECT_THROW(fq::CheckCount(grid, 99, 0, 2, cell, 22), int);
    EXPECT_EQ(grid.str(), "value refused in gwlevel.grd, row 3, column 7: 99; expected a whole number in [0, 2]\n");
}

TEST(ValueChecks, OrderAscentAndDates) {
    std::ostringstream os;
    const fq::value_place p{"rules.txt", 4, "", "volume", 0, 0, 0};
    EXPECT_NO_THROW(fq::CheckAscending(os, 1.0, 2.0, true, p, 34));
    EXPECT_THROW(fq::CheckAscending(os, 2.0, 2.0, true, p, 34), int);
    EXPECT_NO_THROW(fq::CheckAscending(os, 2.0, 2.0, false, p, 34));
    EXPECT_THROW(fq::CheckOrder(os, 3.0, 2.0, p, 17), int);
    // NaN compares false with everything, so a check that only looked for first > second would let
    // it pass.
    EXPECT_THROW(fq::CheckOrder(os, kNan, 2.0, p, 17), int);
    // Hour 24 is accepted as the end of a day; 2000 is a leap year, 1900 is not.
    EXPECT_NO_THROW(fq::CheckDate(os, 2000, 2, 29, 24, p, 17));
    EXPECT_THROW(fq::CheckDate(os, 1900, 2, 29, 1, p, 17), int);
    EXPECT_THROW(fq::CheckDate(os, 2001, 4, 31, -1, p, 17), int);
    EXPECT_THROW(fq::CheckDate(os, 2001, 13, 1, -1, p, 17), int);
    EXPECT_THROW(fq::CheckDate(os, 2001, 1, 1, 25, p, 17), int);
}

}  // namespace
