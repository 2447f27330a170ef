#pragma once
// Station data files: a header of four lines (free text, then altitudes, x
// and y per station after 4 + c leading tokens), a fifth line that is not
// read, then one record per line: year, month, day, hour, c extra tokens and
// one value per station. Records are read in blocks; the file is open only
// while a block is read and reopened at the kept position for the next one.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "meteo/meteo_date.h"

namespace fq {

// Stations of a file header; arrays are indexed 1..count (element 0 unused).
struct station_header {
    int count = 0;
    std::vector<double> z, x, y;
};

// Reads the header. Codes: 49 (cannot open, header line 3 or 4 too short),
// 50 (cannot close).
station_header ReadStationDescription(std::ostream& out, const std::string& variable, const std::string& path,
                                      int additional_columns);

struct station_start {
    std::int64_t position = 0;  // just after the start record
    long line = 0;              // the start record's line
    calendar_date date;
    int all_values_equal = 0;
};

// Finds the record of the start date and stores its values in values[1..n]
// (out-of-range values and nan as the missing marker). Codes: 49, 50, 51
// (not found), 73 (a value of the start record absent or no number).
station_start SeekStationStart(std::ostream& out, const std::string& variable, const std::string& path,
                               int additional_columns, int count, float nodata, const calendar_date& start,
                               std::vector<double>& values);

struct grid_list_start {
    std::int64_t position = 0;
    long line = 0;
    calendar_date date;
    std::string grid_file_name;
};

// The same search in a grid list file, whose records name one grid each.
grid_list_start SeekGridListStart(std::ostream& out, const std::string& variable, const std::string& path,
                                  int additional_columns, const calendar_date& start);

// Records per block: about 256 KiB of dates and float values.
std::int64_t StationBlockSize(int count);

// True when all valid values (v >= -N) of values[1..n] are equal as floats,
// or when none is valid.
bool AllValidValuesEqual(const std::vector<double>& values, int count, float nodata);

// One station file during the run: its block of records and the current one.
class station_file {
public:
    station_file(std::string path, int additional_columns, int count, float nodata);

    // Searches the start record (SeekStationStart) and leaves the block used up.
    void Start(std::ostream& out, const std::string& variable, const calendar_date& start);

    // Takes the next record unless the current one is at or beyond end_key;
    // sets end_of_data when the data end. Codes: 49, 50, 73 (a record line
    // whose date cannot be read, a date that does not exist or lies before
    // the record before it, a value absent or no number).
    void NextRecord(std::ostream& out, long end_key, int& end_of_data);

    const calendar_date& date() const { return date_; }
    const std::vector<double>& values() const { return values_; }
    int all_values_equal() const { return all_values_equal_; }
    std::int64_t block_size() const { return block_size_; }
    const std::string& path() const { return path_; }
    std::int64_t position() const { return position_; }  // after the record taken last
    long line() const { return line_no_; }                // the line read last

private:
    void ReadBlock(std::ostream& out, int& end_of_data);

    std::string path_;
    int additional_columns_;
    int count_;
    float nodata_;
    std::int64_t position_ = 0;
    long line_no_ = 0;  // the line last read
    calendar_date date_;
    bool started_ = false;  // date_ is a record's date
    std::vector<double> values_;  // 0..count
    int all_values_equal_ = 0;
    std::int64_t block_size_;
    std::int64_t cursor_;
    std::vector<calendar_date> block_dates_;    // 0..block_size-1
    std::vector<long> block_lines_;          // their lines
    std::vector<float> block_values_;        // (count + 1) per record
    std::string line_;
};

// Every station file's record date must equal the current date; else the
// dates of all files are reported and code 73 thrown.
void CheckStationDates(std::ostream& out, const std::vector<const station_file*>& files, const calendar_date& current);

}  // namespace fq
