#pragma once
// A date as the model's files and steps give it: hour, day, month, year.
#include "framework/date_key.h"

namespace fq {

struct calendar_date {
    long hour = 0;
    long day = 0;
    long month = 0;
    long year = 0;
    long key() const { return date_key(year, month, day, hour); }
    bool operator==(const calendar_date&) const = default;
};

}  // namespace fq
