/*
 * Fills a general_settings from the reader's open control file. ReadGeneralSections runs four
 * section readers in turn; each finds its heading, takes its values from the shared stream
 * reader.control_file and uses reader.line_buffer for the rest of a line. A value out of range is
 * either pulled back by a clamp function or reported on reader.out and answered with a throw,
 * which can leave the settings partly filled. ReadRadiationMethod is called separately and returns
 * its value instead of storing it.
 */
#include "control/general_settings.h"

#include <algorithm>
#include <cmath>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {

int ClampReportFlag(int v) { return v == 0 || v == 1 ? v : 1; }
int ClampThirdFlag(int v) { return v == 0 || v == 1 ? v : 0; }
// NaN fails the comparison and comes back unchanged, so a caller has to sort it out first, as
// read_output_interval does.
float ClampMinToIntEnd(float v) { return v < 0.0f ? 0.0f : v; }

bool IsStrictlyAscending(const std::vector<int>& codes) {
    // Starts at 2 because codes[0] is the count and codes[1] has no predecessor, so a list with
    // one code or none passes. {3, 4, 7, 7} fails at i = 3, since equal neighbours are not a
    // strict rise.
    for (std::size_t i = 2; i < codes.size(); ++i)
        if (codes[i - 1] >= codes[i]) return false;
    return true;
}

namespace {

// Only the first value is checked; the others keep 0 when unreadable.
void read_output_interval(modelobject& reader, general_settings& s) {
    reader.FindSection("[output_interval]", true);
    std::FILE* f = reader.control_file;
    std::string& rest = reader.line_buffer;
    if (ScanInt(f, s.output_interval) != 1) reader.ControlFileError("output control", reader.object_name);
    if (s.output_interval < 1) {
        // Progress output is due when the hour is a multiple of it.
        *reader.out << "error in control file, output control must be at least 1 in [output_interval], not "
                    << s.output_interval << "\n";
        throw fq::kControlFileError;
    }
    // Drops whatever follows the number, so that the next scan begins on the following line.
    ReadRestOfLine(f, rest);
    int flag = 0;
    if (ScanInt(f, flag) == 1) s.report_missing_stations = ClampReportFlag(flag);
    ReadRestOfLine(f, rest);
    flag = 0;
    if (ScanInt(f, flag) == 1) s.third_flag = ClampThirdFlag(flag);
    ReadRestOfLine(f, rest);
    float minutes = 0.0f;
    if (ScanFloat(f, minutes) == 1) {
        // NaN would pass the clamp and shift every date of the run.
        if (!std::isfinite(minutes)) {
            *reader.out << "error in control file, min_to_int_end in [output_interval] must be a finite number, not "
                        << minutes << "\n";
            throw fq::kControlFileError;
        }
        // Only a finite number gets here; a negative one such as -30 is stored as 0.
        s.min_to_int_end = ClampMinToIntEnd(minutes);
    }
    ReadRestOfLine(f, rest);
}

void read_output_list(modelobject& reader, general_settings& s) {
    reader.FindSection("[output_list]", true);
    int n = 0;
    reader.ReadValue(reader.control_file, n, "number of subbasins in output list", reader.line_buffer);
    // Cleared before the count is tested, so a count of 0 or less leaves a truly empty list and
    // not one that holds a 0.
    s.output_list.clear();
    if (n <= 0) return;
    s.output_list.push_back(n);
    for (int i = 1; i <= n; ++i) {
        int code = 0;
        reader.ReadValue(reader.control_file, code, "codes in output-list", reader.line_buffer);
        s.output_list.push_back(code);
    }
    if (!IsStrictlyAscending(s.output_list)) {
        *reader.out << "\nError in control file: order of subbasin codes in output_list!\n"
                       "if output should be written for a specified set of subbasins,\n"
                       "(specified by a statcode of 5 for averaging in time or 6 for summing in time)\n"
                       "than the codes has to be arranged in ascendend order\n"
                       ".look in [output_list]\n";
        throw fq::kOutputListUnsorted;
    }
}

void read_coordinates(modelobject& reader, general_settings& s) {
    reader.FindSection("[coordinates]", true);
    std::FILE* f = reader.control_file;
    std::string& rest = reader.line_buffer;
    reader.ReadValue(f, s.latitude, "geographic latitude", rest);
    reader.ReadValue(f, s.longitude, "geographic longitude", rest);
    // A meridian is a longitude, and data time and local time lie less than
    // a day apart: beyond, a float no longer holds the hour of the sun.
    reader.ReadInRange(f, s.reference_meridian, "reference meridian", rest, fq::Between(-360.0, 360.0),
                       "[coordinates]");
    reader.ReadInRange(f, s.time_shift, "time shift of data time to lokal time", rest, fq::Between(-24.0, 24.0),
                       "[coordinates]");
    // The negated range also refuses NaN, which fails both comparisons; a plain test for values
    // outside the limits would let it through.
    if (!(s.latitude >= -90.0f && s.latitude <= 90.0f)) {
        *reader.out << "error in control file, geographic latitude must lie between -90 and 90 in [coordinates], not "
                    << s.latitude << "\n";
        throw fq::kControlFileError;
    }
}

void read_meteo_names(modelobject& reader, general_settings& s) {
    reader.FindSection("[meteo_data_count]", true);
    reader.ReadValue(reader.control_file, s.meteo_count, "number of meteorological variables",
                     reader.line_buffer);
    // A count of 0 is accepted: the loop below does not run and meteo_names keeps only its unused
    // element 0.
    if (s.meteo_count < 0) {
        *reader.out << "error in control file, number of meteorological variables in [meteo_data_count] must not "
                       "be negative, not "
                    << s.meteo_count << "\n";
        throw fq::kControlFileError;
    }
    reader.FindSection("[meteo_names]", true);
    // The placeholder in element 0 makes the first name land at index 1, and assign drops the
    // names of any earlier read.
    s.meteo_names.assign(1, std::string());
    for (int i = 1; i <= s.meteo_count; ++i) {
        std::string name;
        reader.ReadValue(reader.control_file, name, "name of a meteorological variable in [meteo_names] for ",
                         reader.line_buffer, kMaxMeteoNameLength);
        // A second object of the same name would write every grid and
        // statistics row of the first again.
        if (std::find(s.meteo_names.begin(), s.meteo_names.end(), name) != s.meteo_names.end()) {
            *reader.out << "error in control file, meteorological variable " << name
                        << " is listed twice in [meteo_names]\n";
            throw fq::kControlFileError;
        }
        s.meteo_names.push_back(std::move(name));
    }
}

}  // namespace

void ReadGeneralSections(modelobject& reader, general_settings& s) {
    // A throw in one reader ends the sequence, so a section is read only when those before it were
    // accepted.
    read_output_interval(reader, s);
    read_output_list(reader, s);
    read_coordinates(reader, s);
    read_meteo_names(reader, s);
}

int ReadRadiationMethod(modelobject& reader) {
    reader.FindSection("[radiation_correction]", true);
    int method = 0;
    // Set again on failure, so that the result is 0 whatever the scan left in method; unlike the
    // output interval, an unreadable value is no error here.
    if (ScanInt(reader.control_file, method) != 1) method = 0;
    ReadRestOfLine(reader.control_file, reader.line_buffer);
    return method;
}

}  // namespace fq
