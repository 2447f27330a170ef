#pragma once
// The grid list file: after five header lines one record per line, the date,
// c extra tokens and the name of a grid of already interpolated values. Kept
// open from its second record on.
#include <cstdint>
#include <ostream>
#include <string>

#include "meteo/meteo_date.h"
#include "meteo/meteo_file.h"

namespace fq {

class grid_list_file {
public:
    grid_list_file(std::string path, int additional_columns);
    void Start(std::ostream& out, const std::string& variable, const calendar_date& start);
    // Codes: 49, 73 (a date that cannot be read, does not exist or lies
    // before the record before it).
    void NextRecord(std::ostream& out, long end_key, int& end_of_data);
    const calendar_date& date() const { return date_; }
    const std::string& grid_file_name() const { return grid_file_name_; }

private:
    std::string path_;
    int additional_columns_;
    std::int64_t position_ = 0;
    long line_no_ = 0;  // the line last read
    calendar_date date_;
    std::string grid_file_name_;
    std::string line_;
    meteo_file file_;
};

}  // namespace fq
