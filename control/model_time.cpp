#include "control/model_time.h"

#include <algorithm>
#include <ostream>

#include "framework/date_key.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {

bool IsLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int FebruaryLength(long year) { return IsLeapYear(year) ? 29 : 28; }

int MonthLength(long month, long year) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    month = std::clamp(month, 1L, 12L);
    return month == 2 ? FebruaryLength(year) : days[month];
}

void CorrectModelTime(model_time& t) {
    if (t.start_year <= 999) t.start_year += 1900;
    if (t.end_year <= 999) t.end_year += 1900;
    t.start_month = std::clamp(t.start_month, 1L, 12L);
    t.end_month = std::clamp(t.end_month, 1L, 12L);
    t.end_day = std::clamp(t.end_day, 1L, static_cast<long>(MonthLength(t.end_month, t.end_year)));
    // The start day is limited by the start year's calendar (29.2.2004 stays,
    // whatever the end year).
    t.start_day = std::clamp(t.start_day, 1L, static_cast<long>(MonthLength(t.start_month, t.start_year)));
}

namespace {

// A day beyond its month (31 for every month's end) is taken as the month's
// last day, as the dates have always been corrected; a date that does not
// exist is said, so that 29.2.1900 is not taken for a leap day.
void note_date(std::ostream& out, const std::string& path, const char* which, long d0, long m0, long d, long m,
               long y) {
    if (d0 == d && m0 == m) return;
    out << "note: [model_time] in " << path << ": the " << which << " date " << d0 << "." << m0 << "." << y
        << " does not exist; taken as " << d << "." << m << "." << y << "\n";
}

}  // namespace

void NoteCorrectedDates(std::ostream& out, const std::string& path, const model_time& read, const model_time& t) {
    note_date(out, path, "start", read.start_day, read.start_month, t.start_day, t.start_month, t.start_year);
    note_date(out, path, "end", read.end_day, read.end_month, t.end_day, t.end_month, t.end_year);
}

void ReadModelTimeSection(modelobject& reader, model_time& t) {
    reader.FindSection("[model_time]", true);
    std::FILE* f = reader.control_file;
    std::string& rest = reader.line_buffer;
    reader.ReadValue(f, t.start_hour, "starting hour in ", rest);
    reader.ReadValue(f, t.start_day, "starting day in ", rest);
    reader.ReadValue(f, t.start_month, "starting month in ", rest);
    reader.ReadValue(f, t.start_year, "starting year in ", rest);
    reader.ReadValue(f, t.end_hour, "end hour in ", rest);
    reader.ReadValue(f, t.end_day, "and day in ", rest);
    reader.ReadValue(f, t.end_month, "end month in ", rest);
    reader.ReadValue(f, t.end_year, "end year in ", rest);
    const model_time read = t;
    CorrectModelTime(t);
    NoteCorrectedDates(*reader.out, reader.control_file_path, read, t);
    // A run that ends before it starts makes no step and would write empty
    // sums as if it had succeeded.
    if (date_key(t.end_year, t.end_month, t.end_day, t.end_hour) <
        date_key(t.start_year, t.start_month, t.start_day, t.start_hour)) {
        *reader.out << "error in control file, the end " << t.end_hour << " " << t.end_day << "." << t.end_month << "."
                    << t.end_year << " lies before the start " << t.start_hour << " " << t.start_day << "."
                    << t.start_month << "." << t.start_year << " in [model_time]\n";
        throw fq::kControlFileError;
    }
}

}  // namespace fq
