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
#include "meteo/text_format.h"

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
    ReadValue(f, method,
              "1 [idw], 2 [regress], [3] [idw+regr], 4 [thiessen] 5 [bilinear] 6 [BIGRES] 7 [bicubic spline] 8 "
              "[SPLINERES] 9 [ReadGrid] for ",
              rest);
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
    const std::string zones = gridinfo != nullptr ? gridinfo[1].file_name : std::string();
    const char* n = name.c_str();
    const char* f0 = station_file_names[0].c_str();
    const char* f1 = station_file_names[1].c_str();
    const char* z = zones.c_str();
    const char* cf = control_file_path.c_str();
    const int c0 = additional_columns[0], c1 = additional_columns[1];
    switch (method) {
        case fq::kIdw:
            header_text = fq::FormatText("%s interpolated with idw from %s, zones from %s, weighting = %4.1f,  maxentf = "
                                 "%8.0f, control file %s, additional columns: %d",
                                 n, f0, z, idw_weight, maximum_distance_given, cf, c0);
            break;
        case fq::kRegression:
            header_text = fq::FormatText("%s interpolated with regression from ", n);
            for (int r = 1; r <= region_count; ++r) header_text.append(" ").append(regression_file_names[r]).append(",");
            header_text += std::string(" zones from ").append(zones).append(", control file: ").append(
                control_file_path);
            break;
        case fq::kIdwAndRegression:
            header_text = fq::FormatText("%s interpolated with idh+regression from %s, zones from %s,weighting = %4.1f, "
                                 "fraction distance: = %4.1f max distance = %8.0f, control file %s, additional "
                                 "columns: %d",
                                 n, f0, z, idw_weight, fraction_of_idw, maximum_distance_given, cf, c0);
            break;
        case fq::kThiessen:
            header_text = fq::FormatText("%s interpolated with Thiessen from %s, zones from %s, control file %s, additional "
                                 "columns: %d",
                                 n, f0, z, cf, c0);
            break;
        case fq::kBilinear:
            header_text = fq::FormatText("%s interpolated with bilinear interpolation from %s, zones from %s, control file "
                                 "%s, additional columns: %d",
                                 n, f0, z, cf, c0);
            break;
        case fq::kBilinearGradients:
            header_text = fq::FormatText("%s interpolated with bilinear interpolation of gradients (%s, add. col.: %d) and "
                                 "residuals (%s, add. col.: %d), linearly combined, zones from %s, control file %s",
                                 n, f0, c0, f1, c1, z, cf);
            break;
        case fq::kSpline:
            header_text = fq::FormatText("%s interpolated with bicubic spline interpolation (%s, add. col.: %d), zones from "
                                 "%s, control file %s",
                                 n, f0, c0, z, cf);
            break;
        case fq::kSplineGradients:
            header_text = fq::FormatText("%s interpolated with bicubic spline interpolation of gradients (%s, add. col.: "
                                 "%d) and residuals (%s, add. col.: %d), linearly combined, zones from %s, control "
                                 "file %s",
                                 n, f0, c0, f1, c1, z, cf);
            break;
        case fq::kReadGrids:
            header_text = fq::FormatText("%s read in from grids containing already interpolated data (%s, add. col.: %d) "
                                 "zones from %s, control file %s",
                                 n, f0, c0, z, cf);
            break;
        default:
            *out << "error! interpolation method has to range from 1..9 (here: " << method << ")\n";
            throw fq::kInterpolationMethodUnknown;
    }
}

