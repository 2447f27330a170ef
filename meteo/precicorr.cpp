/*
 * Scales measured precipitation by a wind and temperature dependent factor, in place, inside the
 * precipitation variable's own interpolation object. Construct reads the constants and finds the
 * three variables by name; CorrectPrecipitation then corrects station values, regression segments
 * or both, depending on the interpolation method. Both paths get temperature and wind through
 * PointValue, which shares one scratch buffer that CorrectPrecipitation sizes first. do_it gates
 * everything: once it is 0, the calls change nothing. Because the data are overwritten, a second
 * call on the same values would apply the factor twice.
 */
#include "meteo/precicorr.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/run_log.h"
#include "framework/grid_labels.h"
#include "meteo/meteo_methods.h"
#include "meteo/meteoint.h"

namespace {

// Searches elements 1 to count and ignores element 0, so that a result of 0 can mean "not found".
// The size test keeps a count larger than the list from reading past its end.
int FindVariable(const std::vector<std::string>& names, int count, const char* name) {
    for (int i = 1; i <= count && i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<std::size_t>(i)] == name) return i;
    return 0;
}

// A null object or one without a station header counts as 0 stations, so callers can pass absent
// variables straight in.
int StationCount(const meteointerpol* m) {
    if (m == nullptr || m->stations.empty()) return 0;
    return std::max(m->stations[0].count, 0);
}

}  // namespace

// A failure in Construct is reported through status, so the caller must look at status before
// using the object. A region number of 0 or less becomes 1, which leaves the region loop at least
// one pass.
precicorrclass::precicorrclass(int& status, std::ostream& os, meteointerpol** meteo,
                               const std::vector<std::string>& names, const std::string& path, int count,
                               int regions_given, landuse_class* landuse, multilayer_landuse_class* multilayer)
    : modelobject(fq::PrintBuildLine(os, "precicorr"), path),
      variables(meteo),
      variable_count(count),
      region_count(regions_given <= 0 ? 1 : regions_given) {
    object_name = "precicorrclass";
    landuse_table = landuse;
    multilayer_table = multilayer;
    status = 0;
    fq::CaptureStatus(status, *out, object_name, [&] { Construct(names, count); });
    // Comes after the captured call, so the control file is also closed when Construct stopped
    // halfway.
    fq::CloseControlFileQuietly(*this);
}

// The values are read in the order they stand in the section, so the read order here is part of
// the file format.
void precicorrclass::Construct(const std::vector<std::string>& names, int count) {
    fq::control_file_session file(*this, control_file_path, {"Fehler beim Oeffnen ", "Fehler beim schliessen "});
    FindSection("[precipitation_correction]", true);
    ReadValue(control_file, do_it, "do_it fuer ", line_buffer);
    ReadValue(control_file, limit_temperature, "Grenztemperatur fuer ", line_buffer);
    // A correction that is on multiplies precipitation by slope * wind +
    // constant: neither may be negative, or it would take away more water
    // than fell.
    const auto factor_term = [&](double& v, const char* label) {
        // The terms are read even when the correction is off, but then without the range check, so
        // a negative value in an unused section does not stop the run.
        if (do_it == 0) ReadValue(control_file, v, label, line_buffer);
        else ReadInRange(control_file, v, label, line_buffer, fq::kNonNegative, "[precipitation_correction]");
    };
    factor_term(rain_constant, "Konstante Regen fuer ");
    factor_term(rain_slope, "Anstieg Regen fuer ");
    factor_term(snow_constant, "Konstante Schnee fuer ");
    factor_term(snow_slope, "Anstieg Schnee fuer ");
    file.Close();
    if (do_it == 0) return;
    // One element more than there are regions, because they are counted from 1 and element 0 stays
    // unused.
    regions.assign(static_cast<std::size_t>(region_count) + 1, {});
    variable_names = names;
    precipitation_index = FindVariable(names, count, fq::labels::kPrecipitation);
    if (precipitation_index == 0) {
        // Missing precipitation is no failure: the correction turns itself off, status stays 0 and
        // the run goes on with uncorrected values. Only a log file that cannot be opened ends the
        // construction here.
        do_it = 0;
        std::ofstream log("modell.log", std::ios::app);
        if (!log) {
            *out << "error opening log-file modell.log\n";
            throw fq::kResultFileFailed;
        }
        log << "Es erfolgt keine Niederschlagskorrektur, da [Niederschlag] in " << control_file_path
            << " nicht gefunden wurde!\n\n";
        log.close();
        // Tested after close, since buffered text may reach the disk only then. A lost note gives
        // a warning and does not stop the run.
        if (!log) fq::WarnRunLogLost(*out);
        return;
    }
    temperature_index = FindVariable(names, count, fq::labels::kTemperature);
    wind_index = FindVariable(names, count, fq::labels::kWindSpeed);
    // Temperature and wind are optional. Their flags make CorrectPrecipitation pass null pointers,
    // for which PointValue returns its fallback.
    temperature_absent = temperature_index == 0 ? 1 : 0;
    wind_absent = wind_index == 0 ? 1 : 0;
    // Index 0 passes because it means "not in the list", which the flags already cover; a name
    // that was found must have an object behind it.
    auto present = [&](int i) { return i == 0 || (variables != nullptr && variables[i] != nullptr); };
    if (!present(precipitation_index) || !present(temperature_index) || !present(wind_index))
        throw std::invalid_argument("precicorrclass: a named variable has no interpolation object");

    const meteointerpol& p = *variables[precipitation_index];
    precipitation_method = p.method;
    // With kRegression alone CorrectStations is not called, so the arrays get only a token size.
    // Otherwise the station count at construction fixes their length.
    corrected_station_count = precipitation_method == fq::kRegression ? 1 : StationCount(&p);
    station_temperature.assign(static_cast<std::size_t>(corrected_station_count) + 1, 0.0);
    station_wind.assign(static_cast<std::size_t>(corrected_station_count) + 1, 0.0);
}

fq::undercatch_constants precicorrclass::Constants() const {
    fq::undercatch_constants k;
    k.limit_temperature = limit_temperature;
    k.rain_constant = rain_constant;
    k.rain_slope = rain_slope;
    k.snow_constant = snow_constant;
    k.snow_slope = snow_slope;
    return k;
}

// Interpolates m at one point, using scratch_ as working space, so scratch_ must already be sized
// for m's stations. Only results strictly below -nodata_value are replaced: with a nodata_value of
// 9999, -10000 gives the fallback and -9999 is kept.
float precicorrclass::PointValue(meteointerpol* m, double x, double y, double z, float fallback) {
    if (m == nullptr) return fallback;
    const float v = m->InterpolatePoint(scratch_.data(), static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>(z));
    return v < -m->nodata_value ? fallback : v;
}

// Needs station values and regression parameters of the current step already loaded, and must run
// before precipitation is interpolated from them.
void precicorrclass::CorrectPrecipitation() {
    if (do_it == 0) return;
    meteointerpol& p = *variables[precipitation_index];
    meteointerpol* t = temperature_absent ? nullptr : variables[temperature_index];
    meteointerpol* w = wind_absent ? nullptr : variables[wind_index];
    // Sized for the larger of the two station lists, plus the unused element 0, because
    // temperature and wind use the same buffer in turn.
    scratch_.resize(static_cast<std::size_t>(std::max(StationCount(t), StationCount(w))) + 1);
    // The two tests are independent: a method other than kRegression that also uses regression
    // files gets both corrections.
    if (precipitation_method != fq::kRegression) CorrectStations(p, t, w);
    if (fq::UsesRegressionFiles(precipitation_method)) RefitRegressions(p, t, w);
}

void precicorrclass::CorrectStations(meteointerpol& p, meteointerpol* t, meteointerpol* w) {
    if (p.stations.empty() || p.station_values.empty()) return;
    const fq::station_header& s = p.stations[0];
    std::vector<double>& values = p.station_values[0];
    // The smallest of three lengths is used: the weather arrays sized at construction, the
    // header's present count, and the values without element 0. A station list that grew later
    // thus cannot overrun the arrays.
    const int n = std::min({corrected_station_count, s.count, static_cast<int>(values.size()) - 1});
    if (n <= 0) return;
    // A missing temperature counts as rain, a missing wind as calm.
    const float rain = static_cast<float>(limit_temperature + 1.0);
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        station_temperature[k] = PointValue(t, s.x[k], s.y[k], s.z[k], rain);
        station_wind[k] = PointValue(w, s.x[k], s.y[k], s.z[k], 0.0f);
    }
    fq::CorrectStationValues(values.data(), n, station_temperature.data(), station_wind.data(), Constants(),
                             p.nodata_value);
    // Equal raw values corrected by different factors are no longer equal.
    p.RecomputeAllValuesEqual(0);
}

// Takes each region's segments from p, fits them to corrected samples and writes them back.
// SetMaxElevation must have been called before, as max_elevation goes into the fit and starts at
// 0.
void precicorrclass::RefitRegressions(meteointerpol& p, meteointerpol* t, meteointerpol* w) {
    // Samples are corrected with the weather at the centre of the grid.
    const double x = p.xllcorner + static_cast<double>(p.ncols) * p.cellsize * 0.5;
    // Half the grid's extent is added to its lower left corner: with a corner at 1000, 200 rows
    // and a cell size of 50, y is 1000 + 5000 = 6000.
    const double y = p.yllcorner + static_cast<double>(p.nrows) * p.cellsize * 0.5;
    const fq::undercatch_constants k = Constants();
    const float rain = static_cast<float>(limit_temperature + 1.0);
    // Only the altitude varies between samples; x and y stay at the grid centre, so all regions
    // share the same weather profile.
    const fq::factor_at_altitude factor = [&](double z) {
        return fq::UndercatchFactor(k, PointValue(t, x, y, z, rain), PointValue(w, x, y, z, 0.0f));
    };
    for (int r = 1; r <= region_count; ++r) {
        fq::regression_segments& seg = regions[static_cast<std::size_t>(r)];
        p.GetRegressionParams(r, seg.z1, seg.z2, seg.c, seg.s);
        fq::RefitRegressionSegments(seg, max_elevation, p.nodata_value, factor);
        p.SetRegressionParams(r, seg.c, seg.s, seg.z2);
    }
}

void precicorrclass::SetMaxElevation(float elevation) { max_elevation = elevation; }

// do_it keeps its value while the arrays are emptied, so CorrectPrecipitation must not be called
// afterwards.
void precicorrclass::Release() {
    if (do_it != 0) {
        station_temperature.clear();
        station_wind.clear();
        regions.clear();
    }
    modelobject::Release();
}
