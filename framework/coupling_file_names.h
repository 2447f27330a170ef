#pragma once
// Names of the files of the external coupling.
#include <string>

namespace fq {

// An imported grid kept under its name, the exchange date and a clock
// value: "<name>_YYYY_MM_DD_HH_<clock>".
std::string DateStampedGridName(const std::string& file_name, long year, long month, long day, long hour,
                                long clock_value);

enum class coupling_period { day, month, year };

// A running total at the end of a period: the directory part of the file
// name (through its last '/' or '\'), "SumTotal_EndOf_Day_YYYY_MM_DD_",
// "SumTotal_EndOf_Month_YYYY_MM_" or "SumTotal_EndOf_Year_YYYY_", then the
// file part.
std::string EndOfPeriodName(const std::string& file_name, coupling_period period, int day, int month, int year);

}  // namespace fq
