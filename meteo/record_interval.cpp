/*
 * Compares the spacing of a station file's first two records from the start date on with the
 * model's time step, and stops the run when they do not fit. CheckRecordInterval reopens the file
 * just behind the start record, reads one more date and turns both dates into minutes.
 */
#include "meteo/record_interval.h"

#include "framework/error_codes.h"
#include "meteo/meteo_file.h"
#include "meteo/record_date.h"
#include "meteo/token_scanner.h"

namespace fq {

namespace {

// Days since 1.1.1970 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, which puts the leap day at the end. For 1.1.1970, y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives day 0.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted by 399 to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsDate(const calendar_date& d) {
    // Tests ranges only, without the length of the month; hour 24 is allowed as the end of a day.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour >= 0 && d.hour <= 24;
}

// The record after the one that ends at position, as the block reader
// would take it; false when there is none to compare.
bool NextRecordDate(const std::string& path, std::int64_t position, long& line_no, calendar_date& d) {
    meteo_file f(path);
    if (!f.is_open() || !f.Seek(position)) return false;
    std::string line;
    while (f.ReadLine(line)) {
        // Blank lines are counted too, so that line_no, which starts at the start record's line,
        // stays the file's line number.
        ++line_no;
        token_scanner s(line);
        const record_line k = ScanRecordDate(s, d);
        if (k == record_line::blank) continue;
        if (k == record_line::bad_date || (d.year == 0 && d.month == 0 && d.day == 0)) return false;
        // Short years belong to the 1900s: 85 becomes 1985.
        if (d.year < 100) d.year += 1900;
        return IsDate(d);
    }
    return false;
}

}  // namespace

// Negative when b lies before a. From 31.12.1999 24 h to 1.1.2000 1 h it gives 60.
std::int64_t MinutesBetween(const calendar_date& a, const calendar_date& b) {
    const std::int64_t ha = DaysFromCivil(a.year, a.month, a.day) * 24 + a.hour;
    const std::int64_t hb = DaysFromCivil(b.year, b.month, b.day) * 24 + b.hour;
    return (hb - ha) * 60;
}

bool IntervalServesStep(std::int64_t interval, double step) {
    constexpr double kMonthMin = 28.0 * 1440.0, kMonthMax = 31.0 * 1440.0;
    const double i = static_cast<double>(interval);
    if (i == step) return true;
    // Allows 40320 to 44640 minutes on both sides, so a step of 43200 (30 days) accepts records
    // 44640 (31 days) apart.
    return i >= kMonthMin && i <= kMonthMax && step >= kMonthMin && step <= kMonthMax;
}

void CheckRecordInterval(std::ostream& out, const record_interval_check& c) {
    if (c.step <= 0.0 || !IsDate(c.start)) return;
    long next_line = c.line;
    calendar_date next;
    if (!NextRecordDate(c.path, c.position, next_line, next)) return;
    const std::int64_t interval = MinutesBetween(c.start, next);
    // With a step of 1440, records 60 minutes apart go on to the error below.
    if (interval <= 0 || IntervalServesStep(interval, c.step)) return;
    out << "\nerror: the records of the station file " << c.path << " cannot serve the time step of "
        << c.step_section << ", " << c.step << " minutes: they follow each other at " << interval
        << " minutes (line " << c.line << ": " << DateText(c.start) << ", line " << next_line << ": "
        << DateText(next) << "), and every time step takes one record\n";
    throw kControlFileError;
}

}  // namespace fq
