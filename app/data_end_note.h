#pragma once
// The note of a run whose meteorological records end before its end date:
// the run ends after the last record like a run to that date, so a batch
// user would otherwise read a short run as a complete one.
#include <string>
#include <vector>

#include "framework/calendar_date.h"

namespace fq {

// One line naming the variables whose records ended, the date of their
// last record and the end date asked for; names must not be empty.
std::string DataEndNote(const std::vector<std::string>& names, const calendar_date& last, const calendar_date& end);

}  // namespace fq
