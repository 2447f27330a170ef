/*
 * Checks the leap-year rule, the month lengths and the correction of a model period whose start or
 * end is no valid date. The correction changes the structure in place and clamps to the nearest
 * valid value instead of reporting an error.
 */
#include "control/model_time.h"

#include <gtest/gtest.h>

namespace {

// Years divisible by 100 are leap years only if 400 divides them too, so 2000 is one but 1900 and
// 2100 are not.
TEST(ModelTime, GregorianLeapYears) {
    EXPECT_FALSE(fq::IsLeapYear(1900));
    EXPECT_TRUE(fq::IsLeapYear(2000));
    EXPECT_TRUE(fq::IsLeapYear(2004));
    EXPECT_FALSE(fq::IsLeapYear(2005));
    EXPECT_FALSE(fq::IsLeapYear(2100));
    EXPECT_EQ(fq::FebruaryLength(1900), 28);
    EXPECT_EQ(fq::FebruaryLength(2000), 29);
    EXPECT_EQ(fq::MonthLength(13, 2001), 31);  // clamped to December
}

TEST(ModelTime, CorrectionClampsYearsMonthsAndDays) {
    // The day limit depends on the corrected month and year: day 40 of month 0 becomes 31 January,
    // and 29 February 1900 becomes the 28th. A year of 95 turns into 1995, while 1000 stays.
    struct Case {
        const char* name;
        model_time in;
        model_time out;
    } cases[] = {
        {"two-digit years", {1, 1, 1, 95, 24, 31, 12, 99}, {1, 1, 1, 1995, 24, 31, 12, 1999}},
        {"year 1000 stays", {1, 1, 1, 1000, 1, 1, 1, 1000}, {1, 1, 1, 1000, 1, 1, 1, 1000}},
        {"29.2.2000 stays", {1, 1, 1, 2000, 24, 29, 2, 2000}, {1, 1, 1, 2000, 24, 29, 2, 2000}},
        {"29.2.1900 is no date", {1, 1, 1, 1900, 24, 29, 2, 1900}, {1, 1, 1, 1900, 24, 28, 2, 1900}},
        {"31.4.2001", {1, 1, 1, 2001, 24, 31, 4, 2001}, {1, 1, 1, 2001, 24, 30, 4, 2001}},
        {"month 13 and day 0", {1, 0, 13, 2001, 24, 0, 13, 2001}, {1, 1, 12, 2001, 24, 1, 12, 2001}},
        {"month 0 and day 40", {1, 40, 0, 2001, 24, 40, -3, 2001}, {1, 31, 1, 2001, 24, 31, 1, 2001}},
        // The start day follows the start year, not the end year.
        {"29.2.2004 to 2005", {1, 29, 2, 2004, 24, 31, 12, 2005}, {1, 29, 2, 2004, 24, 31, 12, 2005}},
        {"30.2.2003 to 2004", {1, 30, 2, 2003, 24, 31, 12, 2004}, {1, 28, 2, 2003, 24, 31, 12, 2004}},
        {"hours stay", {30, 1, 1, 2001, -5, 1, 1, 2001}, {30, 1, 1, 2001, -5, 1, 1, 2001}},
    };
    for (const Case& c : cases) {
        // Works on a copy, as the call overwrites its argument.
        model_time t = c.in;
        fq::CorrectModelTime(t);
        const long got[] = {t.start_hour, t.start_day, t.start_month, t.start_year,
                            t.end_hour,   t.end_day,   t.end_month,   t.end_year};
        const long want[] = {c.out.start_hour, c.out.start_day, c.out.start_month, c.out.start_year,
                             c.out.end_hour,   c.out.end_day,   c.out.end_month,   c.out.end_year};
        // The value number in the message follows the order above, so 2 is the start day and 6 the
        // end day.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << c.name << ", value " << i + 1;
    }
}

}  // namespace
