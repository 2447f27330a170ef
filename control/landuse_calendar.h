#pragma once
// Calendar work of the land-use parameters: Julian days by the Gregorian
// leap-year rule and values of monthly series that stand on the 15th of
// each month. Everything is computed per call, so the functions may run
// from parallel cell loops.

namespace fq {

bool IsGregorianLeapYear(int year);

// Days of month 1..12 in the given year; month 0 is the December before.
int DaysOfMonth(int month, int year);

// day + the days of the months before month (months 1..11 at most); a
// result above 366 or below 0 throws 150.
int GregorianJulianDay(int day, int month, int year);

// A monthly series s[0..13] (s[1..12] January to December, s[0] December,
// s[13] January) on a date, linear in the day between the 15ths of
// neighbouring months. A month outside 1..12 throws 154.
float MonthlySeriesValue(const float* s, int day, int month, int year);

}  // namespace fq
