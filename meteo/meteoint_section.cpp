// The section of a meteorological variable in the control file and the
// header of its zone statistics.
#include "meteo/meteoint.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/value_checks.h"
#include "meteo/anisotropy.h"
#include "meteo/meteo_methods.h"

namespace {

std::string FirstToken(const std::string& line) {
    std::istringstream is(line);
    std::string t;
    is >> t;
    return t;
}

std::string WithoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

void meteointerpol::ReadControlFile() {
    // These messages end without a line break.
    fq::control_file_session file(*this, control_file_path, {"error opening ", "error closing ", ""}, "rb");
    ReadSection();
    file.Close();
}

void meteointerpol::ReadSection() {
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    FindSection("[" + name + "]", true);
    ReadValue(f, method, fq::InterpolationMethodLabel(), rest);
    ReadStationFileLines();
    regression_file_names.assign(static_cast<std::size_t>(region_count) + 1, "");
    for (int r = 1; r <= region_count; ++r)
        ReadValue(f, regression_file_names[r], "name of the regression file in ", rest);
    ReadValue(f, result_grid_name, "name of the result grid in ", rest);
    ReadValue(f, result_write_code, "grid write code for result grid in ", rest);
    ReadValue(f, scaling_factor, "scaling factor for ", rest);
    ReadPair(f, statistics_file_name, statistics_code, "name of the statistic result file in ", rest);
    // Values are valid from -N on and missing beyond N: with N <= 0 every
    // value but 0 would be missing.
    ReadInRange(f, nodata_value, "nodata value in ", rest, fq::kPositive);
    nodata_int = static_cast<int>(nodata_value);
    ReadInRange(f, idw_weight, "idw-weight in ", rest, fq::kNonNegative);
    ReadInRange(f, fraction_of_idw, "fraction of idw on weighted interpolation (method 3)", rest, fq::kFraction);
    ReadInRange(f, maximum_distance, "maximum distance in ", rest, fq::kNonNegative);
    ReadValue(f, anisotropy_slope, "slope of the main axis of the anisotropy ellipse in ", rest);
    ReadValue(f, anisotropy_ratio, "anisotropy b/a in ", rest);
    ReadValue(f, lower_limit, "lower limit of results in ", rest);
    ReadValue(f, upper_limit, "upper limit of results in ", rest);
    // Otherwise every value would be replaced, by one limit or the other.
    fq::CheckOrder(*out, lower_limit, upper_limit,
                   ControlPlace("lower and upper limit of results in ", LineOfLastEntry(f, rest)),
                   fq::kControlFileError);
    ReadValue(f, lower_replacement, "lower replacement for limit-exceeding results in ", rest);
    ReadValue(f, upper_replacement, "upper replacement for limit-exceeding results in ", rest);
    ReadValue(f, SzenUse, "SzenUse in ", rest);
    if (SzenUse == 1) ReadScenarioPart();
    // One test decides both the weighting path and the squared radius.
    maximum_distance_given = maximum_distance;
    idw_weight_code = fq::IdwWeightCode(idw_weight);
    if (fq::UsesSquaredDistance(idw_weight)) maximum_distance *= maximum_distance;
}

void meteointerpol::ReadStationFileLines() {
    std::FILE* f = control_file;
    station_file_count = fq::UsesGradientFile(method) ? 2 : 1;
    station_file_names.assign(2, "");
    station_file_lines.assign(2, "");
    additional_columns.assign(2, 0);
    for (int i = 0; i < station_file_count; ++i) {
        std::string line;
        fq::ReadRestOfLine(f, line);
        line = WithoutLineEnd(line);
        const std::string token = FirstToken(line);
        if (token.empty()) {
            *out << "error reading station data file name nr. " << i << " for interpolation of " << name << "\n";
            throw fq::kStationFileNotOpened;
        }
        station_file_lines[i] = line;
        station_file_names[i] = token;
        const auto at = line.find("AdditionalColumns=");
        if (at != std::string::npos) {
            // A count of tokens to skip: below 0 (or beyond an int) it would
            // shift the station columns onto the date.
            const long c = std::strtol(line.c_str() + at + 18, nullptr, 10);
            fq::CheckCount(*out, c, 0, std::numeric_limits<int>::max() - 4,
                           ControlPlace("AdditionalColumns= of station data file nr. " + std::to_string(i) + " in ",
                                        fq::CurrentLine(f) - 1),
                           fq::kControlFileError);
            additional_columns[i] = static_cast<int>(c);
        }
    }
}

void meteointerpol::ReadScenarioPart() {
    // 1 and 6 add, 5 and 6 take monthly grids, the others multiply: any
    // other number would be taken as a factor without a word.
    ReadCountInRange(control_file, SzenMeth, "SzenMeth in ", line_buffer, 0, 6);
    if (fq::UsesScenarioGrids(SzenMeth)) {
        ReadScenarioGridNames();
        return;
    }
    ReadValue(control_file, SzenNum, "SzenNum in ", line_buffer);
    // Every row ends its line: a count beyond the lines left must
    // not size the matrix.
    if (const long left = fq::LinesLeft(control_file); SzenNum > left) {
        *out << "\nerror! " << SzenNum << " scenario-data rows in " << name << ", but " << control_file_path
             << " ends after " << left << " more lines";
        throw fq::kScenarioRowError;
    }
    if (SzenNum > 0) ReadScenarioPoints();
}

void meteointerpol::ReadScenarioGridNames() {
    std::FILE* f = control_file;
    scenario_grid_names.assign(13, "");
    long lines[13] = {};
    for (int m = 1; m <= 12; ++m) {
        if (fq::ScanWord(f, scenario_grid_names[m]) != 1) {
            *out << "error in the control file: scenariogrid for month " << m << " in " << name
                 << " not found!\nThere have to be exactly 12 filenames after the sceario application "
                    "mode\nreferring to each of the 12 months if using scenario method 5.\nHowever, if "
                    "methods 0..4 are used, NO FILENAMES are allowed there\n (for backwards "
                    "compatibility reasons)\n";
            throw fq::kControlFileError;
        }
        fq::ReadRestOfLine(f, line_buffer);
        lines[m] = modelobject::LineOfLastEntry(f, line_buffer);
    }
    for (int m = 1; m <= 12; ++m) CheckScenarioGridName(m, lines[m]);
}

void meteointerpol::CheckScenarioGridName(int month, long line) const {
    // The list is read month by month when the run reaches it: a list that
    // runs into the next section, or a grid that is not there, would stop
    // the run months later.
    const std::string& file = scenario_grid_names[static_cast<std::size_t>(month)];
    const bool header = file.size() > 2 && file.front() == '[' && file.back() == ']';
    if (!header && std::filesystem::is_regular_file(file)) return;
    *out << "error in the control file: scenariogrid for month " << month << " in " << name << " not found!\n"
         << control_file_path << ", line " << line << ": \"" << file << "\" "
         << (header ? "is the header of the next section: the list holds fewer than 12 names"
                    : "is no file that can be read")
         << "\n";
    throw header ? fq::kControlFileError : fq::kGridFileNotOpened;
}

void meteointerpol::ReadScenarioPoints() {
    std::FILE* f = control_file;
    scenario_points = matrix<float>(1, SzenNum, 1, 15);
    for (int row = 1; row <= SzenNum; ++row) {
        for (int col = 1; col <= 14; ++col) {
            float v = 0.0f;
            if (fq::ScanFloat(f, v) != 1) {
                *out << "\nerror! scenario-data row " << row << ", column " << col << " in " << name
                     << ": read error!";
                throw fq::kScenarioRowError;
            }
            // A nan or inf would reach every cell near the point.
            fq::value_place at = ControlPlace("", fq::CurrentLine(f));
            at.name = "scenario-data row " + std::to_string(row) + ", column " + std::to_string(col);
            fq::CheckValue(*out, v, fq::kAnyFinite, at, fq::kScenarioRowError);
            scenario_points[row][col] = SzenMeth == fq::kScenarioPercentPoints && col >= 3 ? v / 100.0f + 1.0f : v;
        }
        scenario_points[row][15] = 0.0f;
        fq::ReadRestOfLine(f, line_buffer);
    }
}

void meteointerpol::ComposeHeader() {
    const fq::interpolation_row* row = fq::FindInterpolation(method);
    if (row == nullptr) {
        *out << fq::InterpolationMethodRefusal(method);
        throw fq::kInterpolationMethodUnknown;
    }
    fq::interpolation_header h;
    h.name = name;
    h.file0 = station_file_names[0];
    h.file1 = station_file_names[1];
    h.zones = gridinfo != nullptr ? gridinfo[1].file_name : std::string();
    h.control_file = control_file_path;
    h.columns0 = additional_columns[0];
    h.columns1 = additional_columns[1];
    h.idw_weight = idw_weight;
    h.maximum_distance = maximum_distance_given;
    h.fraction_of_idw = fraction_of_idw;
    h.regression_files = regression_file_names;
    header_text = row->header(h);
}

