#pragma once
// Per-zone parameter blocks of a control section: a row of zone codes in
// ascending order, then one row per parameter with one value per listed
// code. A zone that is not listed takes the value of the zone before it;
// the first column also serves every zone below the first listed code.
// Values are separated by blanks, tabs or line ends; after each row the
// rest of its line is skipped.
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/value_checks.h"

#include "framework/zone_record.h"

namespace fq {

// Ends every message of a block.
extern const char* const kZoneBlockHelp;

// The zones a block is read over: records 1..N ascending by code and the
// index from code to record.
struct block_zones {
    const zone_record* table = nullptr;
    const int* code_index = nullptr;  // codes 0..largest_code; 0: no zone
    int number_of_zones = 0;
    int largest_code = 0;
};

class zone_parameter_block {
public:
    zone_parameter_block(std::FILE* file, std::ostream& os, block_zones zones, std::string module_name,
                         std::string control_file_path);

    // The codes row, read until the largest code. A value that is not an
    // integer, a code that is no zone (or below 1) and a code that does not
    // ascend are error 10.
    void ReadCodes();

    // One parameter row into values[1..N] (values[0] is left alone); a
    // value that cannot be read is error 10, naming the row as
    // "<name>[<code>] for <module><suffix>". A value outside b (before any
    // conversion) is refused with 10, naming the file, line and code. A row
    // that runs onto the next line while that line goes on with numbers
    // lacks values: refused naming the short row, not the next one.
    // convert (value, zone code) turns each value read; copies are not
    // converted again.
    void ReadRow(float* values, const std::string& name, const std::string& suffix = "",
                 const std::function<float(float, int)>& convert = {}, const value_bounds& b = kAnyFinite);
    void ReadRow(double* values, const std::string& name, const std::string& suffix = "",
                 const std::function<double(double, int)>& convert = {}, const value_bounds& b = kAnyFinite);

    // Per zone 1..N: its code when it has a column of its own, -1 when it
    // takes the previous zone's values.
    const std::vector<int>& Markers() const { return markers_; }

    // Prints the block's error head, text and the help, and throws 10.
    [[noreturn]] void Fail(const std::string& text) const;

private:
    template <class T, class Scan>
    void ReadRowOf(T* values, const std::string& name, const std::string& suffix,
                   const std::function<T(T, int)>& convert, const value_bounds& b, Scan scan);
    int CodeOf(int i) const;

    std::FILE* file_;
    std::ostream& os_;
    block_zones zones_;
    std::string module_;
    std::string path_;
    std::vector<int> markers_;
    std::vector<char> listed_;  // zone reads a value of its own
};

}  // namespace fq
