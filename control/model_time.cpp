#include "control/model_time.h"

#include <algorithm>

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
    CorrectModelTime(t);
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
