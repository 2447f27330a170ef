#include "meteo/record_date.h"

#include <string_view>

namespace fq {

record_line ScanRecordDate(token_scanner& s, meteo_date& d) {
    std::string_view t;
    if (!s.Next(t)) return record_line::blank;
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
    throw 73;
}

}  // namespace fq
