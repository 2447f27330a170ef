#pragma once
// The date of the land-use parameters a run ended with, kept in the storage
// content file: a run's first day takes the parameters of its start date,
// every later day those of the day before, so a restart cannot tell from
// its own start date which ones the earlier run had.
#include <optional>
#include <ostream>
#include <string>

namespace fq {

struct landuse_date {
    int day = 0, month = 0, year = 0;
    int moving_average_days = 0;  // days in the dynamic phenology's moving average of the temperature
};

inline constexpr const char* kLanduseSection = "[landuse_parameters]";

// Appends the section to the file; false when it cannot be written.
bool AppendLanduseDate(const std::string& file, const landuse_date& d);

// The stored date; none without the file or the section (a file of an
// earlier version). A section whose date does not read or is none of the
// calendar (years 1 to 9999), whose days are not 0 to 7, or that holds more
// than its two lines is 71, with the file and line.
std::optional<landuse_date> ReadLanduseDate(const std::string& file, std::ostream& out);

}  // namespace fq
