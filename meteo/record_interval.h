#pragma once
// The interval of a station file's records against the model's time step:
// every step takes one record, so a step that is not the records' interval
// would run hourly data as days (or daily data as hours) without a word.
#include <cstdint>
#include <ostream>
#include <string>

#include "meteo/meteo_date.h"

namespace fq {

// Minutes from a to b by the calendar (hour 24 is the next day's hour 0).
std::int64_t MinutesBetween(const calendar_date& a, const calendar_date& b);

// Whether records interval minutes apart serve a step of step minutes: the
// same interval, or a month both (months have 28 to 31 days).
bool IntervalServesStep(std::int64_t interval, double step);

// Where a station file's start record was found, and the step to serve.
struct record_interval_check {
    std::string path;
    long line = 0;                // the start record's line
    std::int64_t position = 0;    // just after it
    calendar_date start;
    double step = 0.0;            // minutes; 0 when no submodel is on
    std::string step_section;     // the section whose step it is
};

// Compares the interval from the start record to the record after it with
// the step; refused with the control-file error, naming the file, the two
// records and both intervals. Nothing is checked without a step, without a
// next record, when that record ends the data or its date is no date (the
// run reports it when it takes it), when both lie in one hour (the dates
// cannot tell intervals below an hour), or when the next lies before (the
// run refuses it when it takes it).
void CheckRecordInterval(std::ostream& out, const record_interval_check& c);

}  // namespace fq
