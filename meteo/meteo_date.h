#pragma once
// The date of a meteorological record; keys order dates.
#include <cstdint>
#include <string>

#include "framework/date_key.h"

namespace fq {

struct meteo_date {
    std::int64_t hour = 0;
    std::int64_t day = 0;
    std::int64_t month = 0;
    std::int64_t year = 0;
    long key() const { return date_key(year, month, day, hour); }
    bool operator==(const meteo_date&) const = default;
};

// Dates whose parts have more than nine digits are no dates: their keys
// would overflow.
inline bool DatePartsInRange(const meteo_date& d) {
    constexpr std::int64_t kLimit = 999999999;
    for (std::int64_t v : {d.hour, d.day, d.month, d.year})
        if (v < -kLimit || v > kLimit) return false;
    return true;
}

// "day.month.year", as the readers' messages write dates.
inline std::string DayMonthYear(const meteo_date& d) {
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

}  // namespace fq
