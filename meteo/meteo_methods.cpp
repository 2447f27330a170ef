/*
 * Holds one table row per interpolation method and answers from it which files and meshes a method
 * needs, what its part of the label is and which function words its statistics header. Callers
 * pass a method number to FindInterpolation; the inline tests in the header go through it as well,
 * so a changed row reaches them without further edits. The header functions work from the
 * interpolation_header they are given and nothing else. The table is constant and checked while
 * compiling, so no set-up call is needed.
 */
#include "meteo/meteo_methods.h"

#include "framework/method_table.h"
#include "meteo/text_format.h"

namespace fq {

namespace {

using header = interpolation_header;

// The widths pad with blanks: a weight of 2 prints as one blank and 2.0, a distance of 50000 as
// three blanks and 50000, without decimals.
std::string IdwHeader(const header& h) {
    return FormatText("%s interpolated with idw from %s, zones from %s, weighting = %4.1f,  maxentf = %8.0f, control "
                      "file %s, additional columns: %d",
                      h.name.c_str(), h.file0.c_str(), h.zones.c_str(), h.idw_weight, h.maximum_distance,
                      h.control_file.c_str(), h.columns0);
}

std::string RegressionHeader(const header& h) {
    std::string text = FormatText("%s interpolated with regression from ", h.name.c_str());
    // File 0 is skipped because regions count from 1. Each name brings its own blank before and
    // comma after, so files a and b give " a, b," and the text goes on with " zones from"; an
    // empty list adds nothing.
    for (std::size_t r = 1; r < h.regression_files.size(); ++r) text.append(" ").append(h.regression_files[r]).append(",");
    return text + std::string(" zones from ").append(h.zones).append(", control file: ").append(h.control_file);
}

// Names the station file alone; the regression files this method also reads do not appear.
std::string IdwAndRegressionHeader(const header& h) {
    return FormatText("%s interpolated with idh+regression from %s, zones from %s,weighting = %4.1f, fraction "
                      "distance: = %4.1f max distance = %8.0f, control file %s, additional columns: %d",
                      h.name.c_str(), h.file0.c_str(), h.zones.c_str(), h.idw_weight, h.fraction_of_idw,
                      h.maximum_distance, h.control_file.c_str(), h.columns0);
}

std::string ThiessenHeader(const header& h) {
    return FormatText("%s interpolated with Thiessen from %s, zones from %s, control file %s, additional columns: %d",
                      h.name.c_str(), h.file0.c_str(), h.zones.c_str(), h.control_file.c_str(), h.columns0);
}

std::string BilinearHeader(const header& h) {
    return FormatText("%s interpolated with bilinear interpolation from %s, zones from %s, control file %s, "
                      "additional columns: %d",
                      h.name.c_str(), h.file0.c_str(), h.zones.c_str(), h.control_file.c_str(), h.columns0);
}

std::string BilinearGradientsHeader(const header& h) {
    return FormatText("%s interpolated with bilinear interpolation of gradients (%s, add. col.: %d) and residuals "
                      "(%s, add. col.: %d), linearly combined, zones from %s, control file %s",
                      h.name.c_str(), h.file0.c_str(), h.columns0, h.file1.c_str(), h.columns1, h.zones.c_str(),
                      h.control_file.c_str());
}

std::string SplineHeader(const header& h) {
    return FormatText("%s interpolated with bicubic spline interpolation (%s, add. col.: %d), zones from %s, control "
                      "file %s",
                      h.name.c_str(), h.file0.c_str(), h.columns0, h.zones.c_str(), h.control_file.c_str());
}

std::string SplineGradientsHeader(const header& h) {
    return FormatText("%s interpolated with bicubic spline interpolation of gradients (%s, add. col.: %d) and "
                      "residuals (%s, add. col.: %d), linearly combined, zones from %s, control file %s",
                      h.name.c_str(), h.file0.c_str(), h.columns0, h.file1.c_str(), h.columns1, h.zones.c_str(),
                      h.control_file.c_str());
}

// file0 and columns0 are printed although the method's row has 0 station files: meteointerpol
// opens its first station file name as the list of grids.
std::string ReadGridsHeader(const header& h) {
    return FormatText("%s read in from grids containing already interpolated data (%s, add. col.: %d) zones from "
                      "%s, control file %s",
                      h.name.c_str(), h.file0.c_str(), h.columns0, h.zones.c_str(), h.control_file.c_str());
}

// number, label, station files, regression files, lookup mesh, spline mesh,
// station coordinates, header.
constexpr interpolation_row kRows[] = {
    {kIdw, "1 [idw], ", 1, false, false, false, true, IdwHeader},
    {kRegression, "2 [regress], ", 0, true, false, false, false, RegressionHeader},
    {kIdwAndRegression, "[3] [idw+regr], ", 1, true, false, false, true, IdwAndRegressionHeader},
    {kThiessen, "4 [thiessen] ", 1, false, false, false, true, ThiessenHeader},
    {kBilinear, "5 [bilinear] ", 1, false, true, false, true, BilinearHeader},
    {kBilinearGradients, "6 [BIGRES] ", 2, false, true, false, true, BilinearGradientsHeader},
    {kSpline, "7 [bicubic spline] ", 1, false, false, true, true, SplineHeader},
    {kSplineGradients, "8 [SPLINERES] ", 2, false, false, true, true, SplineGradientsHeader},
    {kReadGrids, "9 [ReadGrid] ", 0, false, false, false, false, ReadGridsHeader},
};

// Runs at compile time, so a row without a header function stops the build instead of ending in a
// call through null.
constexpr bool Headers() {
    for (const interpolation_row& r : kRows)
        if (r.header == nullptr) return false;
    return true;
}
static_assert(NumberedInOrder(kRows, kIdw, kInterpolationEnd) && Headers(),
              "every interpolation method needs one row, in order, with its header");

}  // namespace

std::span<const interpolation_row> InterpolationRows() { return kRows; }

const interpolation_row* FindInterpolation(int m) { return RowOf(kRows, kIdw, m); }

// Built once, on the first call, and then shared, so the returned reference stays valid. The text
// begins with "1 [idw], 2 [regress], " and ends with "9 [ReadGrid] for ".
const std::string& InterpolationMethodLabel() {
    static const std::string label = [] {
        std::string text;
        for (const interpolation_row& r : kRows) text += r.label;
        return text + "for ";
    }();
    return label;
}

std::string InterpolationMethodRefusal(int m) {
    // The upper limit follows the enumerators: kInterpolationEnd is 10, so the text says 1..9.
    return "error! interpolation method has to range from 1.." + std::to_string(kInterpolationEnd - 1) +
           " (here: " + std::to_string(m) + ")\n";
}

}  // namespace fq
