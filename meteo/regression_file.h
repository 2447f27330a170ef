#pragma once
// Regression files, one per region: per date the constants and slopes of
// three altitude segments, the two segment bounds and a horizontal plane.
// Text form: a header line starting "jr?mo", then one record per line.
// Binary form: 76-byte little-endian records, four int64 date fields and
// eleven float32 parameters.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "meteo/meteo_date.h"
#include "meteo/meteo_file.h"

namespace fq {

inline constexpr std::int64_t kRegressionBlockSize = 3276;
inline constexpr std::size_t kRegressionRecordBytes = 76;

// c1 s1 z1 c2 s2 z2 c3 s3 A bx by.
using regression_params = std::array<float, 11>;

struct regression_record {
    calendar_date date;
    regression_params p{};
    long where = 0;  // line of a text file, record number of a binary one
};

// True when the first five bytes mark the text form.
bool IsRegressionTextHeader(const char* bytes, std::size_t n);

// Decodes one binary record (76 bytes, little-endian).
regression_record DecodeRegressionRecord(const unsigned char* bytes);
void EncodeRegressionRecord(const regression_record& r, unsigned char* bytes);

// Reads one text record; false when the line does not hold 4 integers and
// 11 numbers.
bool ParseRegressionLine(const std::string& line, regression_record& r);

// A region's record date must equal the reference date (the station record,
// or region 1's record); else the report and code 52.
void CheckRegressionDate(std::ostream& out, const std::string& variable, const std::string& reference_file,
                         const calendar_date& reference, const std::string& regression_file_name,
                         const calendar_date& record);

class regression_file {
public:
    explicit regression_file(std::string path);

    // Searches the start record; its parameters become current. Codes: 49,
    // 50, 51 (date not found), 52 (a record that cannot be read).
    void Start(std::ostream& out, const std::string& variable, const calendar_date& start);

    // Takes the next record into date() and params(); sets end_of_data when
    // the file has none left or a record of year, month and day 0 is met.
    // Code 52 for a record that cannot be read, whose date has a part of
    // more than nine digits, does not exist or lies before the record
    // before it.
    void NextRecord(std::ostream& out, int& end_of_data);

    // The current record's parameters, unless its c1 marks it missing
    // (below -nodata): no nan, and no infinity where it would enter a
    // value (the bounds z1, z2 may be infinite, and c1 and A -inf, which
    // lies below every nodata). Code 52.
    void CheckParams(std::ostream& out, float nodata) const;

    const calendar_date& date() const { return date_; }
    const regression_params& params() const { return params_; }
    bool text_form() const { return text_form_; }
    int all_values_equal() const { return all_values_equal_; }
    std::int64_t block_size() const { return block_size_; }
    const std::string& path() const { return path_; }

private:
    // Reads the next record from an open file: 1 read, 0 end of file.
    int ReadRecord(std::ostream& out, meteo_file& f, regression_record& r);
    void ReadBlock(std::ostream& out, int& end_of_data);

    std::string path_;
    bool text_form_ = false;
    std::int64_t position_ = 0;
    long read_ = 0;   // lines (text) or records (binary) read so far
    long where_ = 0;  // the current record's line or record number
    calendar_date date_;
    regression_params params_{};
    int all_values_equal_ = 0;
    std::int64_t block_size_ = kRegressionBlockSize;
    std::int64_t cursor_ = kRegressionBlockSize + 1;
    std::vector<regression_record> block_;
    std::string line_;
};

}  // namespace fq
