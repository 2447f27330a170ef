#pragma once
// Days since the last soil tillage of a land use on a Julian day.
namespace fq {

// A day on which the soil was tilled counts as this many days after it.
inline constexpr double kTillageDayAge = 0.3;

// list[1..count] holds the tillage days of the year in ascending order,
// list[0] the last of them one year (366 days) earlier. The last tillage at
// or before day, and day - that, a value of 0 or below counting as
// kTillageDayAge. A land use without a list (count below 1) gives 0.
double DaysSinceTillage(int day, int count, const int* list);

}  // namespace fq
