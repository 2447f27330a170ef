#include "control/landuse_calendar.h"

#include "control/fix_point_series.h"

#include "framework/error_codes.h"

namespace fq {
namespace {
// Element 0 is December, so that month M - 1 is always an index.
constexpr int kDaysPerMonth[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

bool IsGregorianLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysOfMonth(int month, int year) {
    if (month == 2 && IsGregorianLeapYear(year)) return 29;
    return kDaysPerMonth[month];
}

int GregorianJulianDay(int day, int month, int year) {
    long jd = day;
    const int months_before = month <= 1 ? 0 : (month > 12 ? 11 : month - 1);
    for (int m = 1; m <= months_before; ++m) jd += DaysOfMonth(m, year);
    if (jd > 366 || jd < 0) throw fq::kSeriesDayOutside;
    return static_cast<int>(jd);
}

float MonthlySeriesValue(const float* s, int day, int month, int year) {
    if (month < 1 || month > 12) throw fq::kSeriesMonthOutside;
    if (day >= 15) return InterpolateLinear(15, s[month], DaysOfMonth(month, year) + 15, s[month + 1], day);
    // Days 1..14 lie between the 15th of the month before and the 15th of
    // this one; counted from the first of the month before, the value meets
    // both neighbouring intervals at their 15ths.
    const int before = DaysOfMonth(month - 1, year);
    return InterpolateLinear(15, s[month - 1], before + 15, s[month], before + day);
}

}  // namespace fq
