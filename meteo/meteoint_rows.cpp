// The interpolation of a meteorological variable: the parallel row loop
// that fills the result grid and the value routines for single points.
#include "meteo/meteoint.h"

#include <vector>

#include "framework/console_output.h"
#include "framework/grid_domain.h"
#include "framework/parallel_errors.h"
#include "framework/region_record.h"
#include "meteo/anisotropy.h"
#include "meteo/bilinear_interpolation.h"
#include "meteo/meteo_methods.h"
#include "meteo/regression_interpolation.h"
#include "meteo/scenario_values.h"
#include "meteo/station_mesh.h"

// The row routine needs no scratch: the per-cell arithmetic keeps its sums
// in registers.
void meteointerpol::InterpolateRows() {
    // A fresh set for each step drops the notes of the step before.
    row_notes_ = fq::row_messages(1, nrows);
    // Rows can run in parallel because each writes only its own row of result_grid and its own
    // note.
    fq::ParallelFor(1, nrows, ncols, [&](long i) { InterpolateRow(static_cast<int>(i)); });
    // The cells without a station in row order, whatever the threads: the
    // first one only, once a run, unless every one is asked for.
    const bool every = report_missing_stations != 0;
    for (int r = 1; r <= nrows; ++r) {
        if (!row_notes_.Has(r)) continue;
        if (every) {
            fq::WriteLocked(*out, row_notes_.Text(r));
            continue;
        }
        // exchange returns the former state, so the text is written once a run; later steps find
        // it true and only leave the loop.
        if (!no_station_reported_.exchange(true))
            fq::WriteLocked(*out, row_notes_.Text(r) + name + ": further cells without a station in the radius are not reported\n");
        break;
    }
}

// The caller must pass (x, y) in the matching frame: rotated when anisotropy_ratio is below 1, map
// coordinates otherwise. The positions are file 0's, whichever file the values come from.
float meteointerpol::IdwAt(const double* values, double x, double y) const {
    const int n = stations[0].count;
    if (anisotropy_ratio < 1.0f)
        return fq::IdwValueAnisotropic(rotated_x[0].data(), rotated_y[0].data(), values, n, x, y, anisotropy_ratio,
                                       idw);
    return fq::IdwValue(stations[0].x.data(), stations[0].y.data(), values, n, x, y, idw);
}

void meteointerpol::ReportNoStation(int row, const char* prefix, double x, double y) const {
    // A radius too small for the stations must not pass silently. Unless
    // every cell is asked for, a row notes its first only.
    const bool every = report_missing_stations != 0;
    // A relaxed load is enough here, since the flag only saves work; InterpolateRows decides
    // alone, after the loop, what gets written.
    if (!every && (row_notes_.Has(row) || no_station_reported_.load(std::memory_order_relaxed))) return;
    row_notes_.Add(row, prefix, x, ", y=", y, " no station within the specified search radius!\n");
}

// What the cells of a row share: the rows of the grids, the missing
// marker and the values of records whose valid values are all equal.
struct meteointerpol::row_inputs {
    float* res;
    const float* zone;
    // From the coordinate grids that are rotated with anisotropy; the idw, bilinear and spline
    // values use them.
    const float* x;
    const float* y;
    // Map coordinates, never rotated, for regression, Thiessen and scenario points.
    const float* mx;
    const float* my;
    const float* z;
    // Null except for method 8, as spline is except for methods 7 and 8.
    const float* gradient;
    const float* spline;
    const float* idw;  // methods 1 and 3: the row's idw, cells side by side
    // File 0's record, with stations in elements 1..n; null without station files.
    const double* values;
    int n;
    float missing;
    // Set when one value of file 0 stands for every cell, so that no interpolation is needed.
    bool shortcut;
    float shortcut_value;
    // The same decision for file 0 and file 1 apart, used by the gradient methods only.
    bool file_equal[2];
    float file_value[2];
};

meteointerpol::row_inputs meteointerpol::RowInputs(int row) const {
    row_inputs in;
    in.res = result_grid[row];
    in.zone = reference_grid[row];
    in.x = coord_x_grid[row];
    in.y = coord_y_grid[row];
    in.mx = map_x_grid[row];
    in.my = map_y_grid[row];
    in.z = elevation_grid[row];
    in.missing = fq::MissingMarker(nodata_value);
    // Methods 6 and 8 decide it per file: equal residuals do not make the
    // gradients irrelevant.
    const bool per_file = fq::UsesGradientFile(method);
    // With all stations at 0, for example, every cell takes 0 without any weighting. In method 3
    // this bypasses the regression as well. Pure regression is left out because its values do not
    // depend on stations.
    in.shortcut = method != fq::kRegression && !per_file && !all_values_equal.empty() && all_values_equal[0] != 0;
    in.file_equal[0] = in.file_equal[1] = false;
    in.file_value[0] = in.file_value[1] = in.missing;
    // per_file in the loop condition skips the loop for the other methods, which may have no file
    // 1.
    for (int f = 0; per_file && f < 2; ++f) {
        in.file_equal[f] = all_values_equal[static_cast<std::size_t>(f)] != 0;
        if (in.file_equal[f])
            in.file_value[f] = fq::FirstValidValue(station_values[static_cast<std::size_t>(f)].data(),
                                                   stations[0].count, nodata_value);
    }
    in.gradient = gradient_spline_grid != nullptr ? gradient_spline_grid[row] : nullptr;
    in.spline = spline_grid != nullptr ? spline_grid[row] : nullptr;
    in.shortcut_value =
        in.shortcut ? fq::FirstValidValue(station_values[0].data(), stations[0].count, nodata_value) : in.missing;
    in.values = station_values.empty() ? nullptr : station_values[0].data();
    in.n = stations.empty() ? 0 : stations[0].count;
    in.idw = nullptr;
    return in;
}

inline bool meteointerpol::CellValue(const row_inputs& in, int row, int j, float& v) const {
    if (in.shortcut) {
        // An invalid value here means the record offers nothing to spread, so the cells keep their
        // last result.
        if (!fq::IsValidValue(in.shortcut_value, nodata_value)) return false;
        v = in.shortcut_value;
        return true;
    }
    switch (static_cast<fq::interpolation_method>(method)) {
        case fq::kIdw:
            v = in.idw[j];
            // A cell without a station in the radius is noted, yet true is returned: the marker
            // goes on to Finish and the cell does not keep its old content.
            if (v == in.missing) ReportNoStation(row, "bei x=", in.x[j], in.y[j]);
            return true;
        case fq::kRegression: {
            bool valid = false;
            v = RegressionAt(row, j, in.mx[j], in.my[j], in.z[j], &valid);
            // False when c1 of the cell's region is invalid, so the cell keeps its content.
            return valid;
        }
        case fq::kIdwAndRegression: {
            const float i = in.idw[j];
            if (i == in.missing) ReportNoStation(row, "x=", in.x[j], in.y[j]);
            bool valid = false;
            const float r = RegressionAt(row, j, in.mx[j], in.my[j], in.z[j], &valid);
            // Without a valid c1 the idw stands alone; otherwise fraction_of_idw sets its share
            // against the regression.
            v = valid ? fq::CombineRegressionIdw(r, i, fraction_of_idw, nodata_value) : i;
            return true;
        }
        case fq::kThiessen:
            // Works on unrotated stations and map coordinates, so anisotropy has no effect on this
            // method.
            v = fq::ThiessenValue(stations[0].x.data(), stations[0].y.data(), in.values, in.n, in.mx[j], in.my[j],
                                  nodata_value);
            return true;
        case fq::kBilinear:
            v = BilinearAt(0, row, j, in.x[j], in.y[j]);
            return true;
        case fq::kBilinearGradients:
        case fq::kSplineGradients:
            return GradientCellValue(in, row, j, v);
        case fq::kSpline:
            v = SplineTermAt(0, in.spline[j], in.x[j], in.y[j]);
            return true;
        case fq::kReadGrids:
            // The result grid already holds the step's input grid, which Finish then scales in
            // place. A second pass over the same grid would scale it again.
            v = in.res[j];
            return true;
        case fq::kMeteoOff:
        case fq::kInterpolationEnd:
            return false;
    }
    // Reached only when method holds a number outside the enumeration.
    return false;
}

// Residuals of file 0 plus altitude times the gradients of file 1.
inline bool meteointerpol::GradientCellValue(const row_inputs& in, int row, int j, float& v) const {
    float term[2];
    bool keep = false;
    for (int f = 0; f < 2; ++f) {
        // A file with equal values skips its interpolation while the other is still interpolated,
        // since uniform residuals can meet varying gradients.
        if (in.file_equal[f]) {
            term[f] = in.file_value[f];
            // One uniform file without a valid value is enough to keep the cell, even if the other
            // term could be formed.
            keep = keep || !fq::IsValidValue(in.file_value[f], nodata_value);
        } else if (method == fq::kBilinearGradients) {
            term[f] = BilinearAt(f, row, j, in.x[j], in.y[j]);
        } else {
            term[f] = SplineTermAt(f, f == 0 ? in.spline[j] : in.gradient[j], in.x[j], in.y[j]);
        }
    }
    if (keep) return false;
    // A residual of 12 with a gradient of -0.0065 at altitude 1000 gives 12 - 6.5 = 5.5.
    v = fq::ResidualPlusGradient(term[0], term[1], in.z[j], nodata_value);
    return true;
}

// A cell keeps its content, unscaled, where no value can be formed: scaling,
// limits and scenario were applied when it was formed.
void meteointerpol::InterpolateRow(int row) {
    // Not const, because in.idw is filled in below once the row's weighting has been done.
    row_inputs in = RowInputs(row);
    // The idw of methods 1 and 3 for the whole row at once, cells side by side.
    thread_local std::vector<float> idw_row;
    if ((method == fq::kIdw || method == fq::kIdwAndRegression) && !in.shortcut) {
        // One element more than ncols, so that column numbers 1..ncols index it directly.
        idw_row.resize(static_cast<std::size_t>(ncols) + 1);
        // Stations and cells must be in the same frame: in.x and in.y are rotated when the ratio
        // is below 1, so the rotated stations go with them.
        const bool a = anisotropy_ratio < 1.0f;
        fq::IdwRow(a ? rotated_x[0].data() : stations[0].x.data(), a ? rotated_y[0].data() : stations[0].y.data(),
                   in.values, in.n, in.x, in.y, row_extents[row].first, row_extents[row].last,
                   a ? anisotropy_ratio : 1.0f, idw, idw_row.data());
        in.idw = idw_row.data();
    }
    // Cells outside the row's extent are not touched at all.
    for (int j = row_extents[row].first; j <= row_extents[row].last; ++j) {
        if (!fq::IsDataCell(in.zone, j, nodata)) {
            // This is the grid's nodata for cells outside the domain, a different member from
            // nodata_value, which marks missing input values.
            in.res[j] = nodata;
            continue;
        }
        float v = in.missing;
        // Skipping Finish matters here: the kept content was scaled and limited when it was
        // formed.
        if (!CellValue(in, row, j, v)) continue;
        // Map coordinates, because scenario points are located on the map and not in the rotated
        // frame.
        in.res[j] = Finish(v, row, j, in.mx[j], in.my[j]);
    }
}

// The order counts: scaling, limits, then the scenario on the already limited value, then the
// limits again.
float meteointerpol::Finish(float v, int row, int col, double x, double y) const {
    v = fq::ScaleAndLimit(v, scaling_factor, lower_limit, upper_limit, lower_replacement, upper_replacement);
    // A scenario may not take a value where the limits would never let it:
    // rain below 0, a humidity above 1.
    if (SzenUse == 1)
        v = fq::Limit(fq::ApplyScenario(v, ScenarioAt(row, col, x, y), SzenMeth), lower_limit, upper_limit,
                      lower_replacement, upper_replacement);
    return v;
}

float meteointerpol::ScenarioAt(int row, int col, double x, double y) const {
    // Grid scenarios go by row and column and give 0 while no grid is there; point scenarios go by
    // the map coordinates, with a count of 0 when there are no points.
    if (fq::UsesScenarioGrids(SzenMeth)) return scenario_grid != nullptr ? scenario_grid[row][col] : 0.0f;
    return fq::NearestScenarioPointValue(scenario_points, scenario_points != nullptr ? SzenNum : 0, x, y, SzenMeth);
}

// row and col are changed as well as read: for a cell outside every region they move to the cell
// that stands for the nearest region, so the caller must read the layers after this call.
int meteointerpol::LayerOneRegion(int& row, int& col) const {
    if (region_code_index == nullptr || region_grids[1] == nullptr) return 1;
    const int code = static_cast<int>(region_grids[1][row][col]);
    // The code is checked before it is used as an index; 0, negative codes and codes above
    // largest_region_code all end as region 0 and go on to the nearest region.
    const int r = code > 0 && code <= largest_region_code ? region_code_index[code] : 0;
    if (r >= 1 && r <= region_count) return r;
    const int k = fq::NearestRegion(region_mean_row.data(), region_mean_col.data(), region_count, row, col);
    if (region_table != nullptr) {
        row = region_table[k].row;
        col = region_table[k].col;
    }
    return k;
}

float meteointerpol::RegressionAt(int row, int col, double x, double y, double z, bool* layer_one_valid) const {
    // From here on row and col may name another cell. Region codes and weights come from that
    // cell, while x, y and z remain those of the cell being computed.
    const int r = LayerOneRegion(row, col);
    if (layer_one_valid != nullptr)
        *layer_one_valid = fq::IsValidValue(regression[static_cast<std::size_t>(r)][0], nodata_value);
    // Without a region grid region 1 applies everywhere and there is nothing to blend.
    if (region_code_index == nullptr || region_grids[1] == nullptr)
        return fq::RegressionSegmentValue(regression[1].data(), x, y, z, nodata_value);
    int region[3] = {0, 0, 0};
    float weight[3] = {0.0f, 0.0f, 0.0f};
    const int layers = region_count < 3 ? region_count : 3;
    for (int k = 1; k <= layers; ++k) {
        if (region_grids[k] == nullptr) continue;
        // Without weight grids layer 1 counts fully and layers 2 and 3 not at all, which amounts
        // to the plain region value.
        const float w = region_weight_grids[k] != nullptr ? region_weight_grids[k][row][col] : (k == 1 ? 1.0f : 0.0f);
        const int code = static_cast<int>(region_grids[k][row][col]);
        // Written as a negation so that a NaN weight is refused too. A refused layer keeps region
        // 0 and weight 0.
        if (!(w > 0.0f) || code <= 0 || code > largest_region_code || region_code_index[code] < 1) continue;
        region[k - 1] = region_code_index[code];
        weight[k - 1] = w;
    }
    // The records lie back to back, 11 floats each, as the blend expects.
    static_assert(sizeof(fq::regression_params) == fq::kRegressionParamCount * sizeof(float));
    // The pointer starts at the unused element 0, so region r begins at float 11 * r, region 2 at
    // float 22.
    return fq::BlendedRegressionValue(regression.data()->data(), region, weight, layers, x, y, z, nodata_value);
}

// Takes the station positions of file f itself, unlike IdwAt, and expects map coordinates. The
// scratch array is not used.
float meteointerpol::IdwValue(int f, double*, double x, double y) {
    const std::size_t i = static_cast<std::size_t>(f);
    return fq::IdwValue(stations[i].x.data(), stations[i].y.data(), station_values[i].data(), stations[i].count, x, y,
                        idw);
}

// Expects (x, y) already rotated, as InterpolatePoint does before the call.
float meteointerpol::IdwValueAnisotropic(int f, double*, double x, double y) {
    const std::size_t i = static_cast<std::size_t>(f);
    return fq::IdwValueAnisotropic(rotated_x[i].data(), rotated_y[i].data(), station_values[i].data(),
                                   stations[i].count, x, y, anisotropy_ratio, idw);
}

float meteointerpol::ThiessenValue(int f, double*, double x, double y) {
    // Covers methods without stations: an index without a file gives the missing marker and reads
    // no array.
    if (f < 0 || f >= static_cast<int>(stations.size())) return fq::MissingMarker(nodata_value);
    const std::size_t i = static_cast<std::size_t>(f);
    return fq::ThiessenValue(stations[i].x.data(), stations[i].y.data(), station_values[i].data(), stations[i].count,
                             x, y, nodata_value);
}

float meteointerpol::RegressionValue(int row, int col, double x, double y, double z) {
    return RegressionAt(row, col, x, y, z);
}

float meteointerpol::ScenarioValue(int row, int col, double x, double y) { return ScenarioAt(row, col, x, y); }

float meteointerpol::InterpolatePoint(double* scratch, float x, float y, float z) {
    // Has to come before Finish, which reads the scenario values.
    if (SzenUse == 1) UpdateScenarioPointValues();
    double rx = x, ry = y;
    if (anisotropy_ratio < 1.0f) {
        double r = 0.0;
        // Only rx and ry are rotated; the cell number, the regression and the scenario go on using
        // the map position.
        fq::RotatePoint(x, y, xllcorner, yllcorner, anisotropy_slope, rx, ry, r);
    }
    // A station far beyond the grid would take the cell numbers beyond every
    // integer: it takes the nearest edge cell.
    const auto cells = [](float q) { return static_cast<long>(q > -1e9f ? (q < 1e9f ? q : 1e9f) : -1e9f); };
    // Row 1 is the north. With 100 rows, cell size 50 and y 120 above the lower edge, 2.4 is cut
    // to 2 and the row is 98; x 120 from the left edge gives column 3. A point on the upper edge
    // gives row 0 and is moved to 1.
    long row = nrows - cells((y - yllcorner) / cellsize);
    long col = cells((x - xllcorner) / cellsize) + 1;
    row = row < 1 ? 1 : (row > nrows ? nrows : row);
    col = col < 1 ? 1 : (col > ncols ? ncols : col);
    const int r = static_cast<int>(row), c = static_cast<int>(col);
    const float missing = fq::MissingMarker(nodata_value);
    const bool has_stations = !stations.empty();
    float v = missing;
    switch (static_cast<fq::interpolation_method>(method)) {
        case fq::kIdw:
            v = anisotropy_ratio < 1.0f ? IdwValueAnisotropic(0, scratch, rx, ry) : IdwValue(0, scratch, x, y);
            break;
        case fq::kRegression:
            v = RegressionValue(r, c, x, y, z);
            break;
        case fq::kIdwAndRegression: {
            const float i = anisotropy_ratio < 1.0f ? IdwValueAnisotropic(0, scratch, rx, ry) : IdwValue(0, scratch, x, y);
            v = fq::CombineRegressionIdw(RegressionValue(r, c, x, y, z), i, fraction_of_idw, nodata_value);
            break;
        }
        case fq::kThiessen:
            v = ThiessenValue(0, scratch, x, y);
            break;
        case fq::kBilinear:
            v = BilinearValue(0, r, c, scratch, rx, ry);
            break;
        case fq::kBilinearGradients:
            v = fq::ResidualPlusGradient(BilinearValue(0, r, c, scratch, rx, ry), BilinearValue(1, r, c, scratch, rx, ry),
                                         elevation_grid[r][c], nodata_value);
            break;
        case fq::kSpline:  // and 8, 9: the nearest station to the cell's map coordinates
        case fq::kSplineGradients:
        case fq::kReadGrids:
        case fq::kMeteoOff:
        case fq::kInterpolationEnd:
            // Uses the cell's coordinates and not the point's, so all points in one cell take the
            // same station.
            if (has_stations) v = ThiessenValue(0, scratch, map_x_grid[r][c], map_y_grid[r][c]);
            break;
    }
    // Leaves before Finish, so that the marker is neither scaled nor limited and callers can still
    // recognise it.
    if (v == missing) return v;
    // Copies, so that a move to a domain cell affects the scenario value alone.
    int sr = r, sc = c;
    if (SzenUse == 1) ScenarioCellOfPoint(sr, sc);
    return Finish(v, sr, sc, x, y);
}

// Changes row and col only for grid scenarios whose cell holds nodata. It writes to the map
// without a lock, so it must stay out of the parallel row loop, which calls ScenarioAt directly.
void meteointerpol::ScenarioCellOfPoint(int& row, int& col) {
    // Outside the domain a monthly grid holds nodata, which would be added
    // to or multiplied into the station's value.
    if (!fq::UsesScenarioGrids(SzenMeth) || scenario_grid == nullptr || reference_grid == nullptr ||
        scenario_grid[row][col] != nodata)
        return;
    // Unique per cell because col never reaches ncols + 1: with 10 columns, row 2, column 3 gives
    // 2 * 11 + 3 = 25.
    const long key = static_cast<long>(row) * (ncols + 1) + col;
    // An entry holds for later months too, since the search depends only on reference_grid and not
    // on the scenario grid.
    if (const auto found = point_scenario_cells_.find(key); found != point_scenario_cells_.end()) {
        row = found->second.first;
        col = found->second.second;
        return;
    }
    int r = row, c = col;
    // If no domain cell is found, row and col stay as they were and nothing is stored.
    if (fq::NearestDomainCell(reference_grid, nrows, ncols, nodata, r, c)) {
        point_scenario_cells_.emplace(key, std::make_pair(r, c));
        row = r;
        col = c;
    }
}

