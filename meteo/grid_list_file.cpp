/*
 * Steps through a list of dated grids, holding one record's date and grid name at a time. Start
 * must run first: it sets the record, position and line number from which NextRecord goes on.
 * NextRecord opens the file when it first has to read, then replaces the held record with the next
 * dated line.
 */
#include "meteo/grid_list_file.h"

#include <string_view>
#include <utility>

#include "meteo/record_date.h"
#include "meteo/station_file.h"
#include "meteo/token_scanner.h"

#include "framework/error_codes.h"

namespace fq {

grid_list_file::grid_list_file(std::string path, int additional_columns)
    : path_(std::move(path)), additional_columns_(additional_columns) {}

void grid_list_file::Start(std::ostream& out, const std::string& variable, const calendar_date& start) {
    grid_list_start s = SeekGridListStart(out, variable, path_, additional_columns_, start);
    position_ = s.position;
    line_no_ = s.line;
    date_ = s.date;
    grid_file_name_ = std::move(s.grid_file_name);
}

void grid_list_file::NextRecord(std::ostream& out, long end_key, int& end_of_data) {
    // Tests the record already held, so reading stops once a record at or past end_key has been
    // taken.
    if (date_.key() >= end_key) {
        end_of_data = 1;
        file_.Close();
        return;
    }
    if (end_of_data) return;
    if (!file_.is_open()) {
        file_ = meteo_file(path_);
        if (!file_.is_open() || !file_.Seek(position_)) {
            out << "\nerror opening file " << path_ << "\n";
            throw fq::kStationFileNotOpened;
        }
    }
    for (;;) {
        // At the end of the file the last record's date and grid name stay in place.
        if (!file_.ReadLine(line_)) {
            end_of_data = 1;
            return;
        }
        ++line_no_;
        token_scanner s(line_);
        calendar_date d;
        const record_line k = ScanRecordDate(s, d);
        if (k == record_line::blank) continue;
        if (k == record_line::bad_date) ReportBadRecordDate(out, path_, line_);
        // Must precede the order check: 85 is compared as 1985.
        if (d.year < 100) d.year += 1900;
        CheckTakenRecordDate(out, path_, line_no_, d, &date_, kBadStationRecord);
        date_ = d;
        s.Skip(additional_columns_);
        std::string_view t;
        // A record without a name yields an empty one, not the previous record's.
        grid_file_name_ = s.Next(t) ? std::string(t) : std::string();
        return;
    }
}

}  // namespace fq
