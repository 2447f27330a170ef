/*
 * Reads a block of per-zone parameters as columns keyed by a leading row of zone codes. ReadCodes
 * has to run first: it turns the codes into zone indices and notes in listed_ which zones own a
 * column. ReadRow then takes one number from the file per listed zone and copies the preceding
 * value to the others. Both start at the current file position, so the calls must follow the order
 * of the rows.
 */
#include "control/zone_parameter_block.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"

namespace fq {

const char* const kZoneBlockHelp =
    "\npossible error by using the same parameters\nfor groups of subbasins:\nat least the first AND the last "
    "subbasin code have\nto be specified with all their parameters like this:\n(if the smallest code is 1 and "
    "the largest code is 8)\n1\t8\n3\t3\n8\t8\n14\t14\n0.4\t0.4\n0.01\t0.01\n0.1\t0.1\n..\t..\nThen, to all "
    "subcatchments with zone-codes ranging from 1 to 7 the \nparameters of subbasin 1 will be assigned!\n";

// One extra slot in front lets the zone indices 1..N address both vectors directly. The file, the
// output stream and the zone tables are borrowed and must outlive this object.
zone_parameter_block::zone_parameter_block(std::FILE* file, std::ostream& os, block_zones zones,
                                           std::string module_name, std::string control_file_path)
    : file_(file),
      os_(os),
      zones_(zones),
      module_(std::move(module_name)),
      path_(std::move(control_file_path)),
      markers_(static_cast<std::size_t>(std::max(zones.number_of_zones, 0)) + 1, 0),
      listed_(markers_.size(), 0) {}

void zone_parameter_block::Fail(const std::string& text) const {
    os_ << "\n-----------------error------------\n" << text << kZoneBlockHelp;
    throw fq::kCoefficientUnreadable;
}

int zone_parameter_block::CodeOf(int i) const {
    return static_cast<int>(std::lround(zones_.table[i].zonenwert));
}

void zone_parameter_block::ReadCodes() {
    std::fill(markers_.begin(), markers_.end(), 0);
    std::fill(listed_.begin(), listed_.end(), 0);
    int last_code = 0;  // the last code read, reported when the next is not a number
    int previous = 0;   // zone index of the last code read
    while (true) {
        int code = 0;
        if (ScanInt(file_, code) != 1)
            Fail("error reading code[" + std::to_string(last_code) + "] for " + module_);
        // The range is tested first because code_index ends at largest_code; a code outside it and
        // a code without a zone both give 0.
        const int i = code >= 1 && code <= zones_.largest_code ? zones_.code_index[code] : 0;
        if (i < 1)
            Fail("error! there is no code " + std::to_string(code) + " (from " + path_ + ") for a subbasin in " +
                 module_);
        if (previous > 0 && i <= previous)
            // Values would be given to other zones than the codes name.
            Fail("error! the code " + std::to_string(code) + " (from " + path_ + ") follows the code " +
                 std::to_string(last_code) + ": the codes for the subbasins in " + module_ +
                 " have to ascend\n");
        // With the zones 1, 3 and 8 and 3 as the first code read, i is 2: zone 1 gets the column
        // and its own code as marker, zone 2 gets -1 and later copies zone 1.
        if (previous == 0 && i > 1) {
            // The first column serves every zone from the smallest code up
            // to the first one listed.
            markers_[1] = CodeOf(1);
            // Without this, ReadRowOf would start by copying values[0], which it never fills.
            listed_[1] = 1;
            for (int k = 2; k <= i; ++k) markers_[static_cast<std::size_t>(k)] = -1;
        } else {
            for (int k = previous + 1; k < i; ++k) markers_[static_cast<std::size_t>(k)] = -1;
            markers_[static_cast<std::size_t>(i)] = code;
            listed_[static_cast<std::size_t>(i)] = 1;
        }
        previous = i;
        last_code = code;
        // The largest code is the row's only end mark; a row without it would go on taking numbers
        // from the next line as codes.
        if (code >= zones_.largest_code) break;
    }
    std::string rest;
    ReadRestOfLine(file_, rest);
}

namespace {

// Skips blanks and tabs; true when the line ends there (its end is kept).
bool at_line_end(std::FILE* f) {
    // A carriage return counts as a blank, so CR LF lines end here too. At the end of the file
    // nothing is put back and the answer is false.
    int c = std::getc(f);
    while (c == ' ' || c == '\t' || c == '\r') c = std::getc(f);
    if (c != EOF) std::ungetc(c, f);
    return c == '\n';
}

bool starts_with_number(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod leaves end at start when the text does not begin with a number; what follows a number
    // does not matter.
    std::strtod(start, &end);
    return end != start;
}

}  // namespace

template <class T, class Scan>
void zone_parameter_block::ReadRowOf(T* values, const std::string& name, const std::string& suffix,
                                     const std::function<T(T, int)>& convert, const value_bounds& b, Scan scan) {
    const long row_start = std::ftell(file_);
    bool first = true, crossed_line = false;
    for (int i = 1; i <= zones_.number_of_zones; ++i) {
        if (!listed_[static_cast<std::size_t>(i)]) {
            // Zones are filled in ascending order, so the value before is already read and
            // converted, and a run of unlisted zones hands it on.
            values[i] = values[i - 1];
            continue;
        }
        // Not asked before the first value, which may stand below blank lines without the row
        // being short.
        if (!first && at_line_end(file_)) crossed_line = true;
        first = false;
        T v{};
        if (scan(file_, v) != 1)
            Fail("error reading " + name + "[" + std::to_string(CodeOf(i)) + "] for " + module_ + suffix);
        if (!InBounds(static_cast<double>(v), b)) {
            value_place p;
            p.file = path_;
            p.line = CurrentLine(file_);
            p.section = "[" + module_ + "]";
            p.name = name + "[" + std::to_string(CodeOf(i)) + "]";
            CheckValue(os_, static_cast<double>(v), b, p, kCoefficientUnreadable);
        }
        // The code passed is that of zone i; for the first column this is the smallest code, even
        // where the codes row begins with a larger one.
        values[i] = convert ? convert(v, CodeOf(i)) : v;
    }
    std::string rest;
    ReadRestOfLine(file_, rest);
    // For three codes and the lines "0.4 0.5" and "0.1 0.2 0.3", the third value read is 0.1 and "
    // 0.2 0.3" is left over, so the row was short. A row wrapped on purpose leaves no number
    // behind and passes.
    if (crossed_line && starts_with_number(rest)) {
        // The row's last values came from the next row's line.
        long line = 0;
        // Going back to the row's start finds the line to report; white space is skipped because
        // blank lines may precede the row. If the file cannot be repositioned, the line stays 0.
        if (row_start >= 0 && std::fseek(file_, row_start, SEEK_SET) == 0) {
            int c = std::getc(file_);
            while (c != EOF && std::isspace(static_cast<unsigned char>(c))) c = std::getc(file_);
            if (c != EOF) std::ungetc(c, file_);
            line = CurrentLine(file_);
        }
        Fail("the row " + name + " for " + module_ + suffix + " in " + path_ + ", line " + std::to_string(line) +
             ", holds fewer values than the codes row lists: its last ones were taken from the next line\n");
    }
}

void zone_parameter_block::ReadRow(float* values, const std::string& name, const std::string& suffix,
                                   const std::function<float(float, int)>& convert, const value_bounds& b) {
    ReadRowOf<float>(values, name, suffix, convert, b, [](std::FILE* f, float& v) { return ScanFloat(f, v); });
}

void zone_parameter_block::ReadRow(double* values, const std::string& name, const std::string& suffix,
                                   const std::function<double(double, int)>& convert, const value_bounds& b) {
    ReadRowOf<double>(values, name, suffix, convert, b, [](std::FILE* f, double& v) { return ScanDouble(f, v); });
}

}  // namespace fq
