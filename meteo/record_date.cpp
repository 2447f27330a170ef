/*
 * Reads the date at the front of a record line and checks it once the record is taken for a step.
 * ScanRecordDate only sorts lines into blank, readable and bad; whether the date exists and
 * follows its predecessor is left to CheckTakenRecordDate.
 */
#include "meteo/record_date.h"

#include <string_view>

#include "framework/error_codes.h"
#include "framework/value_checks.h"

namespace fq {

record_line ScanRecordDate(token_scanner& s, calendar_date& d) {
    std::string_view t;
    if (!s.Next(t)) return record_line::blank;
    // The parts are collected here first, so d stays unchanged when one of the four is missing or
    // no integer. Out-of-range parts, however, are already in d when bad_date is returned.
    std::int64_t v[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !s.Next(t)) return record_line::bad_date;
        if (!ParseInt(t, v[i])) return record_line::bad_date;
    }
    d.year = v[0];
    d.month = v[1];
    d.day = v[2];
    d.hour = v[3];
    return DatePartsInRange(d) ? record_line::record : record_line::bad_date;
}

void ReportBadRecordDate(std::ostream& out, const std::string& path, const std::string& line) {
    out << "error reading date from stationfiles:\nfile " << path << ": \"" << line << "\"\n";
    throw fq::kBadStationRecord;
}

void CheckTakenRecordDate(std::ostream& out, const std::string& path, long line, const calendar_date& d,
                          const calendar_date* previous, int code, const std::string& record_name) {
    value_place at;
    at.file = path;
    if (record_name.empty()) {
        at.line = line;
        at.name = "record date";
    } else {
        // For files without lines the number counts records, so 12 with the name "record" is
        // reported as "record 12, its date".
        at.name = record_name + " " + std::to_string(line) + ", its date";
    }
    CheckDate(out, static_cast<long>(d.year), static_cast<long>(d.month), static_cast<long>(d.day),
              static_cast<long>(d.hour), at, code);
    // Only an earlier date is refused; a record with the same date and hour as the one before it
    // passes.
    if (previous != nullptr && d.key() < previous->key())
        RefuseValue(out, DayMonthYear(d) + " " + std::to_string(d.hour) + " h",
                    "a date not before the record before it, " + DayMonthYear(*previous) + " " +
                        std::to_string(previous->hour) + " h",
                    at, code);
}

}  // namespace fq
