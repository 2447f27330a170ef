#pragma once
// Checks and texts of the dates of meteorological records; keys order dates.
#include <cstdint>
#include <string>

#include "framework/calendar_date.h"

namespace fq {

// Dates whose parts have more than nine digits are no dates: their keys
// would overflow.
inline bool DatePartsInRange(const calendar_date& d) {
    constexpr std::int64_t kLimit = 999999999;
    for (std::int64_t v : {d.hour, d.day, d.month, d.year})
        if (v < -kLimit || v > kLimit) return false;
    return true;
}

// "day.month.year", as the readers' messages write dates.
inline std::string DayMonthYear(const calendar_date& d) {
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

inline std::string DateText(const calendar_date& d) { return DayMonthYear(d) + ", hour " + std::to_string(d.hour); }

// What a file that lacks the start date holds, so that the user knows
// which start date to choose or which records to add; header says where
// records would begin.
inline std::string DatesHeld(const std::string& path, long records, const calendar_date& first,
                             const calendar_date& last, const std::string& header) {
    if (records == 0) return path + " holds no record" + header + ": add the records from the start date of [model_time] on\n";
    return "the records of " + path + " run from " + DateText(first) + " to " + DateText(last) +
           ": set the start date in [model_time] to one of its dates, or add the records from the start date on\n";
}

}  // namespace fq
