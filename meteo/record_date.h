#pragma once
// The leading year, month, day and hour of a station or grid list record.
#include <ostream>
#include <string>

#include "meteo/meteo_date.h"
#include "meteo/token_scanner.h"

namespace fq {

enum class record_line { blank, record, bad_date };

// Reads the four date integers from the front of a record line; a part of
// more than nine digits makes a bad date.
record_line ScanRecordDate(token_scanner& s, calendar_date& d);

// A record line whose date cannot be read: reports the file and line, code 73.
[[noreturn]] void ReportBadRecordDate(std::ostream& out, const std::string& path, const std::string& line);

// A record taken for a step: its date must exist (hour 0..24) and must not
// lie before the date of the record taken before it (previous; null for
// none), else the run would stamp its output with a date that is not or
// that was already written. line is the file's line, or the record's number
// when record_name is given. Refused values throw code.
void CheckTakenRecordDate(std::ostream& out, const std::string& path, long line, const calendar_date& d,
                          const calendar_date* previous, int code, const std::string& record_name = "");

}  // namespace fq
