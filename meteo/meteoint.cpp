#include "meteo/meteoint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/held_files.h"
#include "framework/parallel_errors.h"
#include "framework/region_record.h"
#include "framework/registered_grid_check.h"
#include "framework/value_checks.h"
#include "meteo/anisotropy.h"
#include "meteo/bilinear_interpolation.h"
#include "meteo/meteo_methods.h"
#include "meteo/text_format.h"
#include "meteo/regression_interpolation.h"
#include "meteo/scenario_values.h"
#include "meteo/spline_mesh.h"
#include "meteo/station_distances.h"
#include "meteo/station_mesh.h"

meteointerpol::meteointerpol(int& status, std::ostream& os, statistics_registry* registry_in, int capacity,
                             const std::string& name_in, float min_to_int_end_in, float xll, float yll,
                             float cell, float nodata_in, const std::string& control_file, int,
                             int screen_interval, int list_count, int* list, gridinfo_entry* grid_table,
                             int result_index_in, int* zone_code_index_in, zone_record* zones,
                             row_extent* extents, int zone_count, int largest_zone, region_record* regions,
                             int number_of_regions, int largest_region, int* region_code_index_in, int ncols_in,
                             int nrows_in, std::int64_t sh, std::int64_t sd, std::int64_t sm, std::int64_t sy,
                             std::int64_t eh, std::int64_t ed, std::int64_t em, std::int64_t ey,
                             landuse_class* landuse, multilayer_landuse_class* multilayer)
    : modelobject(fq::PrintBuildLine(os, "meteoint"), control_file), result_index(result_index_in) {
    status = 0;
    try {
        // A two-word name keeps only its first word; a leading blank keeps it whole.
        const auto blank = name_in.find(' ');
        name = blank == std::string::npos || blank == 0 ? name_in : name_in.substr(0, blank);
        object_name = name;
        registry = registry_in;
        registry_capacity = capacity;
        gridinfo = grid_table;
        output_interval = screen_interval;
        min_to_int_end = min_to_int_end_in;
        output_list_count = list_count;
        output_list = list;
        if (output_list != nullptr) output_list[0] = list_count;
        zone_code_index = zone_code_index_in;
        zone_table = zones;
        row_extents = extents;
        number_of_zones = zone_count;
        largest_zone_code = largest_zone;
        region_table = regions;
        largest_region_code = largest_region;
        region_code_index = region_code_index_in;
        xllcorner = xll;
        yllcorner = yll;
        cellsize = cell;
        nodata = nodata_in;
        ncols = ncols_in;
        nrows = nrows_in;
        start_date = {sh, sd, sm, sy};
        end_hour = eh;
        end_day = ed;
        end_month = em;
        end_year = ey;
        end_date_key = fq::date_key(ey, em, ed, eh);
        landuse_table = landuse;
        multilayer_table = multilayer;
        if (gridinfo != nullptr) {
            reference_grid = gridinfo[1].grid;
            elevation_grid = gridinfo[2].grid;
        }

        const int rel = FindGridIndex("RelCellArea");
        if (rel <= 0) {
            *out << "\n-----------------------------------------------------------\nFluvo-QOR no longer works "
                    "without a RelCellArea-Grid.\nIf this message appears, then something is wrong with the "
                    "code,\nso please contact the author.\n-----------------------------------------------------"
                    "------\n\n";
            throw 74;
        }
        cell_weights = gridinfo[rel].grid;
        coord_x_grid = gridinfo[GetGridIndex("CoordX")].grid;
        coord_y_grid = gridinfo[GetGridIndex("CoordY")].grid;
        map_x_grid = coord_x_grid;
        map_y_grid = coord_y_grid;

        FindRegionGrids(number_of_regions);

        ReadControlFile();

        RegisterResultGrids();

        SetCurrent({-nodata_int - 1, -nodata_int - 1, -nodata_int - 1, -nodata_int - 1});
        end_of_data = method == fq::kMeteoOff ? 1 : 0;

        ComposeHeader();
        int zs = 0;
        zone_statistics = std::make_unique<zonalstatistic>(zs, *out, registry, registry_capacity, cell_weights,
                                                           nrows, ncols, &zone_table, number_of_zones,
                                                           statistics_code, 3, statistics_file_name,
                                                           output_list_count, output_list);
        if (zs != 0) throw zs;
        zone_statistics->WriteHeader(header_text, "", registry, registry_capacity);

        StartInputFiles();
    } catch (int code) {
        status = code;
        DiscardBuilt();
        throw;
    } catch (...) {
        fq::ReportUnexpectedFailure(*out, object_name);
        status = fq::kUnexpectedFailure;
        DiscardBuilt();
        throw fq::kUnexpectedFailure;
    }
}

void meteointerpol::DiscardBuilt() {
    // The thrown constructor leaves no object for the owner to release:
    // its grids, mesh and statistics go here. The statistics hold no line
    // yet, so nothing is written.
    try {
        Release();
    } catch (...) {
    }
}

void meteointerpol::FindRegionGrids(int number_of_regions) {
    if (region_code_index == nullptr) {
        region_count = 1;
    } else {
        region_count = number_of_regions;
        static const char* const kRegions[4] = {"", "regression_regions", "regression_regions2",
                                                "regression_regions3"};
        static const char* const kWeights[4] = {"", "regression_weights1", "regression_weights2",
                                                "regression_weights3"};
        for (int k = 1; k <= 3 && (k == 1 || region_count >= k); ++k) {
            region_grid_index[k] = FindGridIndex(kRegions[k]);
            region_weight_index[k] = FindGridIndex(kWeights[k]);
            if (region_grid_index[k] > 0) region_grids[k] = gridinfo[region_grid_index[k]].grid;
            if (region_weight_index[k] > 0) region_weight_grids[k] = gridinfo[region_weight_index[k]].grid;
        }
        region_mean_row.assign(static_cast<std::size_t>(region_count) + 1, 0.0);
        region_mean_col.assign(static_cast<std::size_t>(region_count) + 1, 0.0);
        for (int r = 1; r <= region_count && region_table != nullptr; ++r) {
            region_mean_row[r] = region_table[r].mean_row;
            region_mean_col[r] = region_table[r].mean_col;
        }
    }
}

void meteointerpol::RegisterResultGrids() {
    result_grid = matrix<float>(1, nrows, 1, ncols);
    RegisterGrid(result_index, result_grid_name, result_grid, nullptr, 1, name, result_write_code);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) result_grid[r][c] = nodata;

    if (fq::UsesScenarioGrids(SzenMeth)) {
        scenario_grid_index = fq::TakeFreeGridEntry(*out, gridinfo, result_index + 1);
        scenario_month = static_cast<int>(start_date.month);
        if (scenario_month < 1 || scenario_month > 12) {
            *out << "[" << name << "]: start month " << scenario_month << " has no scenario grid\n";
            throw fq::kControlFileError;
        }
        // The other months are read during the run: no output may replace them.
        for (const std::string& month_grid : scenario_grid_names) fq::NoteInputFile(month_grid, "a scenario grid");
        ReadScenarioGrid(scenario_month);
    }
}

// The month's grid, registered once its domain cells are known to be
// numbers: a nan or inf would be added to or multiplied into the field.
void meteointerpol::ReadScenarioGrid(int month) {
    const std::string& file = scenario_grid_names[static_cast<std::size_t>(month)];
    ReadGrid(file, &scenario_grid, 1, true, true);
    try {
        CheckDomainValues(scenario_grid, file, "scalinggrid_" + name);
    } catch (int) {
        FreeMatrix(scenario_grid, 1, nrows, 1, ncols);
        scenario_grid = nullptr;
        throw;
    }
    RegisterGrid(scenario_grid_index, file, scenario_grid, nullptr, 1, "scalinggrid_" + name, 0);
}

void meteointerpol::CheckDomainValues(float** grid, const std::string& file, const std::string& label) const {
    fq::value_place p;
    p.file = file;
    p.name = label;
    fq::CheckGridCells(
        *out, grid, nrows, ncols, nodata,
        [&](long r, long c) { return reference_grid == nullptr || reference_grid[r][c] != nodata; }, fq::kAnyFinite,
        p, fq::kGridValueRefused);
}

void meteointerpol::StartInputFiles() {
    if (fq::UsesStationFiles(method)) {
        StartStationFiles();
        TakeStationRecords();
    }
    idw.weight_code = idw_weight_code;
    idw.weight = idw_weight;
    idw.maximum_distance = maximum_distance;
    idw.nodata = nodata_value;
    if (fq::UsesRegressionFiles(method)) {
        regression_files.resize(static_cast<std::size_t>(region_count) + 1);
        for (int r = 1; r <= region_count; ++r) {
            regression_files[r] = std::make_unique<fq::regression_file>(regression_file_names[r]);
            regression_files[r]->Start(*out, name, start_date);
        }
        TakeRegressionRecords();
        if (method == fq::kRegression) SetCurrent(regression_files[1]->date());
    }
    if (method == fq::kReadGrids) {
        grid_list = std::make_unique<fq::grid_list_file>(station_file_names[0], additional_columns[0]);
        grid_list->Start(*out, name, start_date);
        SetCurrent(grid_list->date());
    }
}

void meteointerpol::SetCurrent(const fq::meteo_date& d) {
    current_hour = static_cast<long>(d.hour);
    current_day = static_cast<long>(d.day);
    current_month = static_cast<long>(d.month);
    current_year = static_cast<long>(d.year);
}

void meteointerpol::StartStationFiles() {
    stations.assign(static_cast<std::size_t>(station_file_count), {});
    station_files.clear();
    for (int f = 0; f < station_file_count; ++f) {
        stations[f] = fq::ReadStationDescription(*out, name, station_file_names[f], additional_columns[f]);
        CheckStationHeader(f);
        if (f == 1) {
            const fq::station_header& a = stations[1];
            const fq::station_header& b = stations[0];
            if (a.count != b.count) {
                *out << "\n\n------- Error 73 in Interpolation input data ---------\n"
                     << "meteorological station files " << station_file_names[1] << " \nand "
                     << station_file_names[0] << " contain a different number of stations \n(" << a.count
                     << " and " << b.count << ", resp.)\n"
                     << "these data has to be identical in both files for interpolation method 6\n"
                     << "------- Program terminated due to input data error ---------\n\n";
                throw 73;
            }
            for (int i = 1; i <= a.count; ++i) {
                if (a.z[i] == b.z[i] && a.x[i] == b.x[i] && a.y[i] == b.y[i]) continue;
                *out << "\n\n------- Error 73 in Interpolation input data ---------\n"
                     << "Altitude and/or coordinates of station " << i << " are different in\nmeteorological "
                     << "station files " << station_file_names[1] << "\nH: " << a.z[i] << ",\tX: " << a.x[i]
                     << "\tY: " << a.y[i] << "\nand\n"
                     << station_file_names[0] << "\nH: " << b.z[i] << ",\tX: " << b.x[i] << "\tY: " << b.y[i]
                     << "\n"
                     << "These data has to be identical in both files for interpolation method 6\n"
                     << "------- Program terminated due to input data error ---------\n\n";
                throw 73;
            }
        }
        station_files.push_back(std::make_unique<fq::station_file>(station_file_names[f], additional_columns[f],
                                                                   stations[f].count, nodata_value));
        station_files.back()->Start(*out, name, start_date);
    }
    DetectMeshOrientation();
    anisotropy_slope *= 0.017453292519944444f;
    MakeRotatedCoordGrids();
    CheckAnisotropy();
    AverageStationDistances();
    if (fq::UsesLookupMesh(method)) ChooseLookupStations(station_file_count);
    if (fq::UsesSplineMesh(method)) BuildSplineMesh(0);
    SetCurrent(station_files[0]->date());
}

void meteointerpol::CheckStationHeader(int f) const {
    const std::size_t i = static_cast<std::size_t>(f);
    const fq::station_header& h = stations[i];
    // Without a station every cell would get the lower replacement,
    // step by step; idw with regression still has its regression.
    if (h.count == 0 && method != fq::kIdwAndRegression) {
        *out << "\nerror reading station description from " << station_file_names[i]
             << ": line 2 holds no station altitude after its " << 4 + additional_columns[i] << " leading tokens\n";
        throw 49;
    }
    // The grid nodata marks an unknown coordinate (as in the coordinate
    // grids): a station there would stand at -9999 m or 10 km off.
    static const char* const kWhat[3] = {"altitude", "x coordinate", "y coordinate"};
    for (int s = 1; s <= h.count; ++s) {
        const double parts[3] = {h.z[s], h.x[s], h.y[s]};
        for (int k = 0; k < 3; ++k) {
            if (parts[k] != static_cast<double>(nodata)) continue;
            fq::value_place at;
            at.file = station_file_names[i];
            at.line = k + 2;
            at.name = std::string(kWhat[k]) + " of station " + std::to_string(s);
            fq::RefuseValue(*out, std::to_string(static_cast<long>(nodata)) + " (nodata)",
                            "a known altitude or coordinate", at, 49);
        }
    }
}

void meteointerpol::ChooseLookupStations(int number_of_files) {
    *out << "choosing look-up-stations...";
    const fq::station_points windows{rotated_x[0].data(), rotated_y[0].data(), stations[0].count};
    const fq::mesh_spacing spacing{avg_horizontal_distance, avg_vertical_distance, lookup_tolerance};
    lookup_grids.assign(static_cast<std::size_t>(number_of_files), {});
    for (std::size_t f = 0; f < lookup_grids.size(); ++f) {
        const fq::station_points nearest{rotated_x[f].data(), rotated_y[f].data(), stations[f].count};
        fq::ChooseLookupStations(*out, windows, nearest, spacing, coord_x_grid, coord_y_grid, reference_grid, nodata,
                                 row_extents, nrows, ncols, lookup_grids[f]);
    }
}

int meteointerpol::FindStationInWindow(double px, double py, double dx_lo, double dx_hi, double dy_lo,
                                       double dy_hi) {
    return fq::FindStationInWindow({rotated_x[0].data(), rotated_y[0].data(), stations[0].count}, px, py, dx_lo,
                                   dx_hi, dy_lo, dy_hi);
}

int meteointerpol::AnyNonZero(int* a, int n) { return fq::AnyNonZero(a, n); }

void meteointerpol::BuildSplineMesh(int f) {
    const std::size_t i = static_cast<std::size_t>(f);
    const fq::spline_mesh_columns mesh =
        fq::BuildSplineColumns(*out, {rotated_x[i].data(), rotated_y[i].data(), stations[i].count},
                               {avg_horizontal_distance, avg_vertical_distance, lookup_tolerance});
    mesh_rows = mesh.rows;
    mesh_columns = static_cast<int>(mesh.columns.size());
    mesh_station_index = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_x = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_y = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_values = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_second_derivatives = matrix<float>(1, mesh_rows, 1, mesh_columns);
    for (int c = 1; c <= mesh_columns; ++c)
        for (int r = 1; r <= mesh_rows; ++r) {
            const int s = mesh.columns[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)];
            mesh_station_index[r][c] = static_cast<float>(s);
            mesh_x[r][c] = static_cast<float>(rotated_x[i][static_cast<std::size_t>(s)]);
            mesh_y[r][c] = static_cast<float>(rotated_y[i][static_cast<std::size_t>(s)]);
        }
    // The step's spline lies in a grid of its own, so that a cell without a
    // value keeps its last result rather than the raw spline.
    spline_grid = matrix<float>(1, nrows, 1, ncols);
    if (method == fq::kSplineGradients) gradient_spline_grid = matrix<float>(1, nrows, 1, ncols);
    splines = std::make_unique<TSplines>(mesh_x, mesh_y, coord_x_grid, coord_y_grid, mesh_rows, mesh_columns, nrows,
                                         ncols, mesh_x[mesh_rows][1], mesh_y[mesh_rows][1],
                                         static_cast<float>(avg_horizontal_distance),
                                         static_cast<float>(avg_vertical_distance), kSplineMarker, xllcorner,
                                         yllcorner, cellsize, nodata, anisotropy_slope, 1.0f, 0, reference_grid);
    splines->out = out;
}

void meteointerpol::SplineOf(int f, float** grid) {
    fq::FillMeshValues(mesh_station_index, station_values[static_cast<std::size_t>(f)].data(), mesh_rows,
                       mesh_columns, nodata_value, kSplineMarker, mesh_values);
    splines->ColumnSecondDerivatives(mesh_values, mesh_second_derivatives);
    splines->BuildColumns(mesh_values, mesh_second_derivatives, grid);
}

void meteointerpol::SplineStep() {
    SplineOf(0, spline_grid);
    if (method == fq::kSplineGradients) SplineOf(1, gradient_spline_grid);
}

float meteointerpol::BilinearAt(int f, int row, int col, double x, double y) const {
    const std::size_t i = static_cast<std::size_t>(f);
    const fq::mesh_corners c = lookup_grids.empty() ? fq::mesh_corners{} : lookup_grids[0].at(row, col);
    return fq::BilinearValue(c, rotated_x[i].data(), rotated_y[i].data(), station_values[i].data(), stations[i].count,
                             x, y, anisotropy_ratio, idw);
}

float meteointerpol::BilinearValue(int f, int row, int col, double*, double x, double y) {
    return BilinearAt(f, row, col, x, y);
}

float meteointerpol::SplineTermAt(int f, float spline_value, double x, double y) const {
    if (!splines->IsMissing(spline_value)) return spline_value;
    return IdwAt(station_values[static_cast<std::size_t>(f)].data(), x, y);
}

void meteointerpol::ReleaseMesh() {
    splines.reset();
    for (float** m : {mesh_station_index, mesh_x, mesh_y, mesh_values, mesh_second_derivatives})
        if (m != nullptr) FreeMatrix(m, 1, mesh_rows, 1, mesh_columns);
    mesh_station_index = mesh_x = mesh_y = mesh_values = mesh_second_derivatives = nullptr;
    if (gradient_spline_grid != nullptr) FreeMatrix(gradient_spline_grid, 1, nrows, 1, ncols);
    gradient_spline_grid = nullptr;
    if (spline_grid != nullptr) FreeMatrix(spline_grid, 1, nrows, 1, ncols);
    spline_grid = nullptr;
    lookup_grids.clear();
}

void meteointerpol::DetectMeshOrientation() {
    if (!(fq::UsesLookupMesh(method) || fq::UsesSplineMesh(method)) || stations.empty()) return;
    const fq::mesh_orientation o = fq::DetectMeshOrientation(stations[0].x, stations[0].y, stations[0].count);
    anisotropy_slope = o.slope_degrees;
    anisotropy_ratio = o.ratio;
}

void meteointerpol::MakeRotatedCoordGrids() {
    if (!(anisotropy_ratio < 1.0f) || !fq::UsesStationCoordinates(method)) return;
    const int ix = fq::FirstFreeGridEntry(gridinfo);
    if (ix == 0) {
        *out << "no more free grids in memeory, (max. " << gridmaxanzahl << ")!\n";
        throw fq::kGridTableFull;
    }
    coord_x_rot = matrix<float>(1, nrows, 1, ncols);
    RegisterGrid(ix, "", coord_x_rot, nullptr, 1, "CoordXRot_" + name, 0);
    rotated_grid_index[0] = ix;
    const int iy = fq::FirstFreeGridEntry(gridinfo);
    if (iy == 0) {
        *out << "no more free grids in memeory, (max. " << gridmaxanzahl << ")!\n";
        throw fq::kGridTableFull;
    }
    coord_y_rot = matrix<float>(1, nrows, 1, ncols);
    RegisterGrid(iy, "", coord_y_rot, nullptr, 1, "CoordYRot_" + name, 0);
    rotated_grid_index[1] = iy;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            if (coord_x_grid[r][c] == nodata) {
                coord_x_rot[r][c] = coord_y_rot[r][c] = nodata;
                continue;
            }
            double rx = 0, ry = 0, rr = 0;
            fq::RotatePoint(coord_x_grid[r][c], coord_y_grid[r][c], xllcorner, yllcorner, anisotropy_slope, rx, ry,
                            rr);
            coord_x_rot[r][c] = static_cast<float>(rx);
            coord_y_rot[r][c] = static_cast<float>(ry);
        }
    coord_x_grid = coord_x_rot;
    coord_y_grid = coord_y_rot;
}

void meteointerpol::CheckAnisotropy() {
    idw_weight_code = fq::IdwWeightCode(idw_weight);
    if (!fq::UsesStationCoordinates(method)) return;
    rotated_x.assign(stations.size(), {});
    rotated_y.assign(stations.size(), {});
    station_radius.assign(stations.size(), {});
    for (std::size_t f = 0; f < stations.size(); ++f) {
        // Compared in float: 90 degrees converted in float lies just above pi/2 in double.
        const float half_pi = static_cast<float>(fq::kMeshHalfPi);
        if (anisotropy_slope < -half_pi || anisotropy_slope > half_pi) {
            *out << "anisotropy slope has to range from -90 to +90 degree \n";
            throw 54;
        }
        if (anisotropy_ratio <= 0.0f || anisotropy_ratio > 1.0f) {
            *out << "ratio of anisotropy has to range from +1 to >0 liegen\n";
            throw 54;
        }
        const fq::station_header& s = stations[f];
        if (anisotropy_ratio < 1.0f) {
            const std::size_t n = static_cast<std::size_t>(s.count) + 1;
            rotated_x[f].assign(n, 0.0);
            rotated_y[f].assign(n, 0.0);
            station_radius[f].assign(n, 0.0);
            for (int i = 1; i <= s.count; ++i)
                fq::RotatePoint(s.x[i], s.y[i], xllcorner, yllcorner, anisotropy_slope, rotated_x[f][i],
                                rotated_y[f][i], station_radius[f][i]);
        } else {
            rotated_x[f] = s.x;
            rotated_y[f] = s.y;
        }
    }
}

void meteointerpol::AverageStationDistances() {
    lookup_tolerance = 0.25;
    *out << "calculating average horizontal and vertical distance to the next station...\n";
    if (!rotated_x.empty()) {
        const fq::station_spacing s = fq::AverageStationDistances(rotated_x[0], rotated_y[0], stations[0].count);
        avg_horizontal_distance = s.horizontal;
        avg_vertical_distance = s.vertical;
    }
    *out << "avg. horizontal distance: " << avg_horizontal_distance << " m\n";
    *out << "avg. vertical   distance: " << avg_vertical_distance << " m\n";
}

void meteointerpol::SetReportMissingStations(int flag) { report_missing_stations = flag; }

void meteointerpol::SetHourShift(float hours) { hour_shift = hours; }

void meteointerpol::GetDate(long& hour, long& day, long& month, long& year) {
    hour = current_hour;
    day = current_day;
    month = current_month;
    year = current_year;
}

void meteointerpol::TakeStationRecords() {
    station_values.resize(station_files.size());
    all_values_equal.resize(station_files.size());
    for (std::size_t f = 0; f < station_files.size(); ++f) {
        station_values[f] = station_files[f]->values();
        all_values_equal[f] = station_files[f]->all_values_equal();
    }
}

void meteointerpol::RecomputeAllValuesEqual(int f) {
    if (f < 0 || f >= static_cast<int>(station_values.size())) return;
    const std::size_t i = static_cast<std::size_t>(f);
    all_values_equal[i] = fq::AllValidValuesEqual(station_values[i], stations[i].count, nodata_value) ? 1 : 0;
}

void meteointerpol::InterpolateStep(long hour, long day, long month, long year) {
    if (year != current_year || month != current_month || day != current_day || hour != current_hour) {
        *out << "-----------------------------------------------------------------------------\nerror in date "
                "columns of "
             << name << "\n\nfirst Meteo data set (this is the set from which data is get:\n"
             << day << "." << month << "." << year << " " << hour << ". h\n\nbut in " << name << ":\n"
             << current_day << "." << current_month << "." << current_year << " " << current_hour
             << ". h\n\n-----------------------------------------------------------------------------\n";
        throw 52;
    }
    if (fq::ProgressLineDue(output_interval, hour, hour_shift)) {
        std::string line = name.size() < 20 ? std::string(20 - name.size(), ' ') : std::string();
        line.append(name).append(fq::FormatText(" %ld.%ld.%ld %ld. h ", day, month, year, hour));
        if (SzenUse == 1) line += "using scenarios!";
        fq::WriteLocked(*out, line + "\n");
    }
    if (SzenUse == 1) {
        if (fq::UsesScenarioGrids(SzenMeth)) {
            const int m = static_cast<int>(current_month > 12 ? (current_month - 1) % 12 + 1 : current_month);
            if (m != scenario_month && m >= 1) {
                scenario_month = m;
                if (scenario_grid != nullptr) FreeMatrix(scenario_grid, 1, nrows, 1, ncols);
                scenario_grid = nullptr;
                UnregisterGrid(scenario_grid_index);
                ReadScenarioGrid(m);
            }
        } else {
            UpdateScenarioPointValues();
        }
    }
    if (fq::UsesSplineMesh(method)) SplineStep();
    if (method == fq::kReadGrids) {
        ResetCtrlCHandler();
        try {
            ReadGrid(grid_list->grid_file_name(), &result_grid, 1, false, false);
        } catch (...) {
            ArmCtrlCHandler();
            throw;
        }
        ArmCtrlCHandler();
        // A nan would pass the limits into every submodel.
        CheckDomainValues(result_grid, grid_list->grid_file_name(), name);
    }
    zone_statistics->StartStep();
    InterpolateRows();
    if (!first_step_done_) {
        CheckFirstStepFormed();
        first_step_done_ = true;
    }
    zone_statistics->AddGrid(result_grid, reference_grid, row_extents, nodata, zone_code_index);
    zone_statistics->EndStep(current_year, current_month, current_day, current_hour);
}

void meteointerpol::CheckFirstStepFormed() const {
    if (reference_grid == nullptr || row_extents == nullptr) return;
    for (int r = 1; r <= nrows; ++r)
        for (int c = row_extents[r].first; c <= row_extents[r].last; ++c) {
            if (reference_grid[r][c] == nodata || result_grid[r][c] != nodata) continue;
            *out << "\n\n------- Error 73 in Interpolation input data ---------\n"
                 << name << ": no value for the cell in row " << r << ", column " << c << " at the first step, "
                 << current_day << "." << current_month << "." << current_year << " " << current_hour
                 << " h: no station or regression of the record holds a valid value there,\n"
                 << "and the cell has no earlier value to keep; start the run at a record with data\n"
                 << "------- Program terminated due to input data error ---------\n\n";
            throw 73;
        }
}

void meteointerpol::UpdateScenarioPointValues() {
    if (scenario_points == nullptr) return;
    const int m = static_cast<int>(current_month >= 1 ? (current_month - 1) % 12 + 1 : 1);
    for (int k = 1; k <= SzenNum; ++k)
        scenario_points[k][15] =
            fq::ScenarioDayValue(scenario_points[k] + 2, static_cast<int>(current_day), m, days_per_month);
}

void meteointerpol::ReadNextRecords() {
    if (end_of_data) return;
    if (fq::UsesStationFiles(method)) {
        station_files[0]->NextRecord(*out, end_date_key, end_of_data);
        if (end_of_data) return;
        SetCurrent(station_files[0]->date());
        std::vector<const fq::station_file*> files;
        for (std::size_t f = 1; f < station_files.size(); ++f) {
            station_files[f]->NextRecord(*out, end_date_key, end_of_data);
            if (end_of_data) return;
        }
        for (const auto& f : station_files) files.push_back(f.get());
        fq::CheckStationDates(*out, files, station_files[0]->date());
        TakeStationRecords();
    }
    if (fq::UsesRegressionFiles(method)) {
        // Without stations region 1's dates end the data at the end date.
        if (method == fq::kRegression && fq::date_key(current_year, current_month, current_day, current_hour) >=
                                             end_date_key) {
            end_of_data = 1;
            return;
        }
        for (int r = 1; r <= region_count; ++r) {
            regression_files[r]->NextRecord(*out, end_of_data);
            if (end_of_data) return;
        }
        const bool m3 = method == fq::kIdwAndRegression;
        const fq::meteo_date reference = m3 ? station_files[0]->date() : regression_files[1]->date();
        for (int r = m3 ? 1 : 2; r <= region_count; ++r)
            fq::CheckRegressionDate(*out, name, m3 ? station_file_names[0] : regression_file_names[r], reference,
                                    regression_file_names[r], regression_files[r]->date());
        if (!m3) SetCurrent(reference);
        TakeRegressionRecords();
    }
    if (method == fq::kReadGrids) {
        grid_list->NextRecord(*out, end_date_key, end_of_data);
        if (!end_of_data) SetCurrent(grid_list->date());
    }
}

void meteointerpol::TakeRegressionRecords() {
    regression.assign(static_cast<std::size_t>(region_count) + 1, {});
    for (int r = 1; r <= region_count; ++r) {
        regression_files[r]->CheckParams(*out, nodata_value);
        regression[r] = regression_files[r]->params();
    }
}

// Record layout: c1 s1 z1 c2 s2 z2 c3 s3 A bx by.
void meteointerpol::GetRegressionParams(int r, float& z1, float& z2, float* c, float* s) {
    const float missing = -nodata_value - 1.0f;
    for (int k = 0; k <= 3; ++k) c[k] = s[k] = missing;
    z1 = z2 = missing;
    if (!fq::UsesRegressionFiles(method) || r < 1 || r >= static_cast<int>(regression.size())) return;
    const fq::regression_params& p = regression[static_cast<std::size_t>(r)];
    for (int k = 1; k <= 3; ++k) {
        c[k] = p[static_cast<std::size_t>(3 * (k - 1))];
        s[k] = p[static_cast<std::size_t>(3 * (k - 1) + 1)];
    }
    z1 = p[2];
    z2 = p[5];
}

void meteointerpol::SetRegressionParams(int r, const float* c, const float* s, float z2) {
    if (r < 1 || r >= static_cast<int>(regression.size())) return;
    fq::regression_params& p = regression[static_cast<std::size_t>(r)];
    for (int k = 1; k <= 3; ++k) {
        p[static_cast<std::size_t>(3 * (k - 1))] = c[k];
        p[static_cast<std::size_t>(3 * (k - 1) + 1)] = s[k];
    }
    p[5] = z2;
}

bool meteointerpol::IsEndOfData() { return end_of_data != 0; }

void meteointerpol::SetEndDateToCurrent() {
    end_hour = current_hour;
    end_day = current_day;
    end_month = current_month;
    end_year = current_year;
    end_date_key = fq::date_key(end_year, end_month, end_day, end_hour);
}

void meteointerpol::FlushStatistics() {
    if (zone_statistics) zone_statistics->Flush();
}

void meteointerpol::WriteResultGrid() { WriteGridsByCode(result_index); }

void meteointerpol::ReleaseGrids() {
    if (result_grid != nullptr) {
        if (gridinfo != nullptr && result_index > 0) UnregisterGrid(result_index);
        FreeMatrix(result_grid, 1, nrows, 1, ncols);
        result_grid = nullptr;
    }
    for (int k = 0; k < 2; ++k)
        if (rotated_grid_index[k] > 0 && gridinfo != nullptr) UnregisterGrid(rotated_grid_index[k]);
    if (coord_x_rot != nullptr) FreeMatrix(coord_x_rot, 1, nrows, 1, ncols);
    if (coord_y_rot != nullptr) FreeMatrix(coord_y_rot, 1, nrows, 1, ncols);
    coord_x_rot = coord_y_rot = nullptr;
    rotated_grid_index[0] = rotated_grid_index[1] = -1;
    if (scenario_grid != nullptr) {
        if (scenario_grid_index > 0 && gridinfo != nullptr) UnregisterGrid(scenario_grid_index);
        FreeMatrix(scenario_grid, 1, nrows, 1, ncols);
        scenario_grid = nullptr;
    }
    if (scenario_points != nullptr) FreeMatrix(scenario_points, 1, SzenNum, 1, 15);
    scenario_points = nullptr;
}

void meteointerpol::Release() {
    if (zone_statistics) zone_statistics->Destroy();
    zone_statistics.reset();
    ReleaseGrids();
    ReleaseMesh();
    point_scenario_cells_.clear();
    modelobject::Release();
}
