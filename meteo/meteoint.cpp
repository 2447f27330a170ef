// A meteorological variable's set-up in the constructor's order, its
// accessors and its release.
#include "meteo/meteoint.h"

#include <string>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_domain.h"
#include "framework/grid_labels.h"
#include "framework/held_files.h"
#include "framework/region_record.h"
#include "framework/registered_grid_check.h"
#include "framework/submodel_grids.h"
#include "framework/value_checks.h"
#include "meteo/meteo_methods.h"

// Builds the variable in one pass: the context is copied, then grids, control file, result grids,
// statistics and input files follow. A failure in the body sets status and is also thrown as an
// int, after what was built so far has been released.
meteointerpol::meteointerpol(int& status, std::ostream& os, statistics_registry* registry_in, int capacity,
                             const std::string& name_in, const meteo_context& ctx)
    : modelobject(fq::PrintBuildLine(os, "meteoint"), ctx.control_file_path), result_index(ctx.result_index) {
    status = 0;
    try {
        // A two-word name keeps only its first word; a leading blank keeps it whole.
        const auto blank = name_in.find(' ');
        name = blank == std::string::npos || blank == 0 ? name_in : name_in.substr(0, blank);
        object_name = name;
        registry = registry_in;
        registry_capacity = capacity;
        gridinfo = ctx.gridinfo;
        output_interval = ctx.output_interval;
        min_to_int_end = ctx.min_to_int_end;
        output_list_count = ctx.output_list_count;
        output_list = ctx.output_list;
        if (output_list != nullptr) output_list[0] = ctx.output_list_count;
        zone_code_index = ctx.zone_code_index;
        zone_table = ctx.zone_table;
        row_extents = ctx.row_extents;
        number_of_zones = ctx.number_of_zones;
        largest_zone_code = ctx.largest_zone_code;
        region_table = ctx.region_table;
        largest_region_code = ctx.largest_region_code;
        region_code_index = ctx.region_code_index;
        SetGeometry(ctx.geometry);
        start_date = ctx.start;
        end_hour = ctx.end.hour;
        end_day = ctx.end.day;
        end_month = ctx.end.month;
        end_year = ctx.end.year;
        end_date_key = ctx.end.key();
        landuse_table = ctx.landuse_table;
        multilayer_table = ctx.multilayer_table;

        // These two come first because later steps lean on them: Checked reads reference_grid when
        // a scenario grid is tested, StartZoneStatistics passes on cell_weights, and
        // StartInputFiles sizes its list of regression files by region_count.
        FindInputGrids();
        FindRegionGrids(ctx.number_of_regions);

        ReadControlFile();

        RegisterResultGrids();

        // A placeholder until a record supplies a date: a nodata_int of -9999 would put 9998 into
        // all four parts. It has to be set before StartInputFiles, which replaces it with a date
        // from the files for methods 2 and 9.
        SetCurrent({-nodata_int - 1, -nodata_int - 1, -nodata_int - 1, -nodata_int - 1});
        // A variable that is off counts as read to its end, so IsEndOfData() is true from the
        // start.
        end_of_data = method == fq::kMeteoOff ? 1 : 0;

        StartZoneStatistics();

        StartInputFiles();
    } catch (int code) {
        status = code;
        DiscardBuilt();
        throw;
    } catch (...) {
        // An exception that is not an int, such as std::bad_alloc, is turned into one code, so
        // that callers can handle it like the other failures.
        fq::ReportUnexpectedFailure(*out, object_name);
        status = fq::kUnexpectedFailure;
        DiscardBuilt();
        throw fq::kUnexpectedFailure;
    }
}

void meteointerpol::FindInputGrids() {
    if (gridinfo != nullptr) {
        reference_grid = gridinfo[1].grid;
        elevation_grid = gridinfo[2].grid;
    }

    const int rel = FindGridIndex(fq::labels::kRelCellArea);
    // An index of 0 or less means the grid was not found. Without it there are no cell_weights for
    // the zone statistics, so the set-up ends here.
    if (rel <= 0) {
        *out << "\n-----------------------------------------------------------\nFluvo-QOR no longer works "
                "without a RelCellArea-Grid.\nIf this message appears, then something is wrong with the "
                "code,\nso please contact the author.\n-----------------------------------------------------"
                "------\n\n";
        throw fq::kInterpolationInconsistent;
    }
    cell_weights = gridinfo[rel].grid;
    coord_x_grid = fq::RequiredGrid(*this, fq::labels::kCoordX);
    coord_y_grid = fq::RequiredGrid(*this, fq::labels::kCoordY);
    // Second pointers to the coordinate grids, not copies: a change made through one is seen
    // through the other.
    map_x_grid = coord_x_grid;
    map_y_grid = coord_y_grid;
}

void meteointerpol::StartZoneStatistics() {
    ComposeHeader();
    int zs = 0;
    zone_statistics = std::make_unique<zonalstatistic>(zs, *out, registry, registry_capacity, cell_weights, nrows,
                                                       ncols, &zone_table, number_of_zones, statistics_code, 3,
                                                       statistics_file_name, output_list_count, output_list);
    // The statistics object reports failure through zs; throwing it hands the code to the
    // constructor's handler, which passes it on as status.
    if (zs != 0) throw zs;
    zone_statistics->WriteHeader(header_text, "", registry, registry_capacity);
}

void meteointerpol::DiscardBuilt() {
    // The thrown constructor leaves no object for the owner to release:
    // its grids, mesh and statistics go here. The statistics hold no line
    // yet, so nothing is written.
    try {
        // A failure during the release is swallowed, so that the first error is the one the caller
        // gets.
        Release();
    } catch (...) {
    }
}

void meteointerpol::FindRegionGrids(int number_of_regions) {
    if (region_code_index == nullptr) {
        region_count = 1;
    } else {
        region_count = number_of_regions;
        static const char* const kRegions[4] = {"", fq::labels::kRegressionRegions, fq::labels::kRegressionRegions2,
                                                fq::labels::kRegressionRegions3};
        static const char* const kWeights[4] = {"", fq::labels::kRegressionWeights1, fq::labels::kRegressionWeights2,
                                                fq::labels::kRegressionWeights3};
        // The first pair of labels is looked up whatever the count, the second and third from 2
        // and 3 regions on: a count of 2 gives k = 1 and 2, a count of 5 stops at 3. Element 0 of
        // the label arrays is a filler so that k can start at 1.
        for (int k = 1; k <= 3 && (k == 1 || region_count >= k); ++k) {
            region_grid_index[k] = FindGridIndex(kRegions[k]);
            region_weight_index[k] = FindGridIndex(kWeights[k]);
            if (region_grid_index[k] > 0) region_grids[k] = gridinfo[region_grid_index[k]].grid;
            if (region_weight_index[k] > 0) region_weight_grids[k] = gridinfo[region_weight_index[k]].grid;
        }
        // One element more than there are regions, as they count from 1; without a region table
        // the means stay 0.
        region_mean_row.assign(static_cast<std::size_t>(region_count) + 1, 0.0);
        region_mean_col.assign(static_cast<std::size_t>(region_count) + 1, 0.0);
        for (int r = 1; r <= region_count && region_table != nullptr; ++r) {
            region_mean_row[r] = region_table[r].mean_row;
            region_mean_col[r] = region_table[r].mean_col;
        }
    }
}

void meteointerpol::RegisterResultGrids() {
    result_grid = result_grids_.OwnAt(*this, result_index, name, result_grid_name, result_write_code,
                                      [this](int, int) { return nodata; });

    if (fq::UsesScenarioGrids(SzenMeth)) {
        // The search starts behind the result grid's own entry. ReadScenarioGrid goes back to the
        // entry kept here when it reads a month.
        scenario_grid_index = fq::TakeFreeGridEntry(*out, gridinfo, result_index + 1);
        scenario_month = static_cast<int>(start_date.month);
        // The month picks an element of scenario_grid_names and ReadScenarioGrid does not check
        // it, so the range is tested first.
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
    // The entry kept for it is free: the first free one from there on.
    result_grids_.next_entry = scenario_grid_index;
    scenario_grid = result_grids_.ReadAndAdopt(
        *this, fq::labels::kScalingGridPrefix + name, file, 0, [this](long r, long c) { return Checked(r, c); },
        fq::kAnyFinite, std::string());
}

// Without a reference grid each cell counts as part of the domain and has to hold a number.
bool meteointerpol::Checked(long r, long c) const {
    return reference_grid == nullptr || fq::IsDataCell(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
}

// Puts a grid already in memory to the test ReadScenarioGrid asks for when reading: cells for
// which Checked holds must be finite. file and label tell where a refused value stands.
void meteointerpol::CheckDomainValues(float** grid, const std::string& file, const std::string& label) const {
    fq::value_place p;
    p.file = file;
    p.name = label;
    fq::CheckGridCells(
        *out, grid, nrows, ncols, nodata,
        [this](long r, long c) { return Checked(r, c); }, fq::kAnyFinite, p, fq::kGridValueRefused);
}

// The method table chooses the branches: method 1 takes the station files, 2 the regression files,
// 3 both in this order, and 9 the list of grids. With method 0 nothing is opened.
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
        // Region 1's file gives the date when regression works alone; with method 3 the date is
        // not taken from it.
        if (method == fq::kRegression) SetCurrent(regression_files[1]->date());
    }
    if (method == fq::kReadGrids) {
        grid_list = std::make_unique<fq::grid_list_file>(station_file_names[0], additional_columns[0]);
        grid_list->Start(*out, name, start_date);
        SetCurrent(grid_list->date());
    }
}

void meteointerpol::SetCurrent(const fq::calendar_date& d) {
    current_hour = static_cast<long>(d.hour);
    current_day = static_cast<long>(d.day);
    current_month = static_cast<long>(d.month);
    current_year = static_cast<long>(d.year);
}

void meteointerpol::SetReportMissingStations(int flag) { report_missing_stations = flag; }

void meteointerpol::SetHourShift(float hours) { hour_shift = hours; }

void meteointerpol::GetDate(long& hour, long& day, long& month, long& year) {
    hour = current_hour;
    day = current_day;
    month = current_month;
    year = current_year;
}

bool meteointerpol::IsEndOfData() { return end_of_data != 0; }

void meteointerpol::SetEndDateToCurrent() {
    end_hour = current_hour;
    end_day = current_day;
    end_month = current_month;
    end_year = current_year;
    // The key is rebuilt with the parts; left alone, it would still stand for the old end date.
    end_date_key = fq::date_key(end_year, end_month, end_day, end_hour);
}

void meteointerpol::FlushStatistics() {
    if (zone_statistics) zone_statistics->Flush();
}

void meteointerpol::WriteResultGrid() { WriteGridsByCode(result_index); }

void meteointerpol::ReleaseGrids() {
    result_grids_.Release(*this);  // the scenario grid too
    result_grid = scenario_grid = nullptr;
    rotated_grids_.Release(*this);
    coord_x_rot = coord_y_rot = nullptr;
    rotated_grid_index[0] = rotated_grid_index[1] = -1;
    // The bounds have to match those of the allocation, so SzenNum must not change while the
    // points exist.
    if (scenario_points != nullptr) FreeMatrix(scenario_points, 1, SzenNum, 1, 15);
    scenario_points = nullptr;
}

// Also runs from DiscardBuilt on a half-built object, hence the null tests here and in
// ReleaseGrids. The statistics go first and the base class last.
void meteointerpol::Release() {
    if (zone_statistics) zone_statistics->Destroy();
    zone_statistics.reset();
    ReleaseGrids();
    ReleaseMesh();
    point_scenario_cells_.clear();
    modelobject::Release();
}
