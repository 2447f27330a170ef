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
record_line ScanRecordDate(token_scanner& s, meteo_date& d);

// A record line whose date cannot be read: reports the file and line, code 73.
[[noreturn]] void ReportBadRecordDate(std::ostream& out, const std::string& path, const std::string& line);

}  // namespace fq
