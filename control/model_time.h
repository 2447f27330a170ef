#pragma once
// Start and end of a run as read from [model_time], and their correction.
#include <iosfwd>
#include <string>

class modelobject;

struct model_time {
    long start_hour = 0, start_day = 0, start_month = 0, start_year = 0;
    long end_hour = 0, end_day = 0, end_month = 0, end_year = 0;
};

namespace fq {

// Gregorian: divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(long year);
int FebruaryLength(long year);
// Month clamped to 1..12.
int MonthLength(long month, long year);

// Years up to 999 get 1900 added; months are clamped to 1..12 and days to
// 1..the length of their month in their own year. Hours are left alone.
void CorrectModelTime(model_time& t);

// A note for each date that the correction changed (29.2.1900 becomes
// 28.2.1900), naming the control file.
void NoteCorrectedDates(std::ostream& out, const std::string& path, const model_time& read, const model_time& t);

// Reads the eight values of [model_time] from the reader's open control file
// and corrects them.
void ReadModelTimeSection(modelobject& reader, model_time& t);

}  // namespace fq
