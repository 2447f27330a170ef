#include "control/defltuzr.h"

#include <algorithm>
#include <cstdio>

namespace {
const char* const kGridList = "reading the grid list and the zone grid";
const char* const kCodeGrids = "renumbering the code grids";
const char* const kLanduseGrids = "setting up the land-use parameter grids";
}  // namespace

defaultini::defaultini(int& status, std::ostream& os, const std::string& path, int variant,
                       gridinfo_entry* grid_table)
    : modelobject(os, path) {
    try {
        status = 0;
        *out << "file defltuzr, compiled at " << __DATE__ << ", " << __TIME__ << "\n";
        object_name = "defaults";
        model_variant = variant;
        gridinfo = grid_table;
        landuse_layer_grids.assign(1, nullptr);
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
}

// ---- stage 0 ----

void defaultini::CompileSymbols(const std::string& control_path, std::string& compiled_path) {
    fq::CompileSymbols(*out, control_path, compiled_path);
}

void defaultini::SubstituteSymbols(std::string& line, long line_number, const symbol_table& symbols) {
    fq::SubstituteSymbols(*out, line, line_number, symbols);
}

void defaultini::ReadGeneralSettings(const std::string& compiled_path) {
    control_file = std::fopen(compiled_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "Fehler beim Oeffnen " << compiled_path << "\n";
        throw 28;
    }
    try {
        fq::ReadGeneralSections(*this, general);
    } catch (...) {
        std::fclose(control_file);
        control_file = nullptr;
        throw;
    }
    const int closed = std::fclose(control_file);
    control_file = nullptr;
    if (closed != 0) {
        *out << "error closing " << compiled_path << "\n";
        throw 11;
    }
}

// ---- general settings and model time ----

void defaultini::ReadModelTime() {
    fq::ReadModelTimeSection(*this, dates);
    days_per_month[2] = fq::FebruaryLength(dates.end_year);
}

void defaultini::ReadRadiationCorrection() { radiation_method = fq::ReadRadiationMethod(*this); }

// ---- readers still to come ----
// Each records what it cannot do yet, or does what the control file asks
// when the thing is absent.

void defaultini::StillToCome(const std::string& what) {
    if (std::find(pending.begin(), pending.end(), what) == pending.end()) pending.push_back(what);
}

void defaultini::ReadGridList() { StillToCome(kGridList); }

void defaultini::ReadMultilayerLanduseTable() {
    multilayer_table = nullptr;
    if (!FindSection("[multilayer_landuse]", false)) return;
    StillToCome("reading the multilayer land-use table");
}

void defaultini::ReadLanduseTable(int) { StillToCome("reading the land-use table"); }

void defaultini::ReadSoilTable(int) { StillToCome("reading the soil table"); }

void defaultini::ReadIrrigationTable(int variant) {
    if (variant < 2) return;
    FindSection("[irrigation]", true);
    ReadValue(control_file, irrigation_method, "irrigation method in [irrigation] for ", line_buffer);
    if (irrigation_method == 0) return;
    StillToCome("reading the irrigation table");
}

void defaultini::ReadZoneGrid() { StillToCome(kGridList); }

void defaultini::ReadListedGrids() { StillToCome(kGridList); }

void defaultini::ReadVariableGrids() { StillToCome(kGridList); }

void defaultini::RankZones() { StillToCome(kGridList); }

void defaultini::SetupCellSizes() { StillToCome("deriving the cell sizes and coordinates"); }

void defaultini::CreateCoordinateGrids() { StillToCome("deriving the cell sizes and coordinates"); }

float defaultini::GetGridMaximum() { return max_elevation; }

float defaultini::ComputeGridMaximum(int) {
    StillToCome(kGridList);
    return max_elevation;
}

void defaultini::RenumberLanduseCodes(int index) {
    if (index != 0) StillToCome(kCodeGrids);
}

void defaultini::RenumberSoilCodes(int index) {
    if (index != 0) StillToCome(kCodeGrids);
}

void defaultini::RenumberIrrigationCodes(int index) {
    if (index != 0) StillToCome(kCodeGrids);
}

void defaultini::CreateSoilParameterGrids() {
    if (FindGridIndex("soil_types") != 0) StillToCome("deriving the soil parameter grids");
}

void defaultini::CreateSlopeAspectGrids() {
    if (radiation_method == 0 || FindGridIndex("[elevation_model]") == 0) return;
    StillToCome("deriving slope and aspect");
}

void defaultini::CheckIceFirnGrid() { StillToCome(kGridList); }

void defaultini::CreateLanduseLayerGrids() { StillToCome(kLanduseGrids); }

void defaultini::InitLanduseGrids(int) { StillToCome(kLanduseGrids); }

void defaultini::SetupRegressionRegions() {
    number_of_regions = 0;
    largest_region_code = 0;
    region_table = nullptr;
    region_code_index = nullptr;
    if (FindGridIndex("regression_regions") == 0) return;
    *out << "regression regions (grid regression_regions) are not supported yet\n";
    throw fq::kNotSupportedYet;
}

void defaultini::ReadExternalCoupling() {
    control_file = std::fopen(control_file_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "error opening " << control_file_path << "\n";
        throw 21;
    }
    if (!FindSection("[ExternalCoupling]", false)) return;
    ReadValue(control_file, coupling_mode, "Coupling mode ", line_buffer);
    if (coupling_mode == 0) return;
    *out << "external coupling ([ExternalCoupling] with coupling mode " << coupling_mode
         << ") is not supported yet\n";
    throw fq::kNotSupportedYet;
}

// ---- reading stages ----

void defaultini::ReadNextStage(bool& done) {
    done = false;
    if (stage > 23) {
        done = true;
        return;
    }
    RunStage(stage);
    ++stage;
    done = stage > 23;
}

void defaultini::ReadAllStages() {
    for (bool done = false; !done;) ReadNextStage(done);
}

void defaultini::RunStage(int s) {
    switch (s) {
        case 0: {
            handover_path = control_file_path;
            const std::string source = control_file_path;
            CompileSymbols(source, control_file_path);
            handover_path = control_file_path;
            ReadGeneralSettings(control_file_path);
            min_to_int_end = general.min_to_int_end;
            hour_shift = min_to_int_end / 60.0f;
            break;
        }
        case 1:
            control_file = std::fopen(control_file_path.c_str(), "r");
            if (control_file == nullptr) {
                *out << "Fehler beim Oeffnen " << control_file_path << "\n";
                throw 28;
            }
            ReadGridList();
            break;
        case 2:
            ReadModelTime();
            SetEndDate(dates.end_year, dates.end_month, dates.end_day, dates.end_hour);
            break;
        case 3:
            ReadMultilayerLanduseTable();
            ReadLanduseTable(model_variant);
            break;
        case 4:
            ReadSoilTable(model_variant);
            break;
        case 5: {
            irrigation_method = 0;
            ReadIrrigationTable(model_variant);
            ReadRadiationCorrection();
            const int closed = std::fclose(control_file);
            control_file = nullptr;
            if (closed != 0) {
                *out << "Fehler beim schliessen " << control_file_path << "\n";
                throw 11;
            }
            break;
        }
        case 6:
            ReadZoneGrid();
            zone_grid = gridinfo != nullptr ? gridinfo[1].grid : nullptr;
            break;
        case 7:
            ReadListedGrids();
            ReadVariableGrids();
            break;
        case 8: {
            const int i = FindGridIndex("RelCellArea");
            cell_weights = i != 0 ? gridinfo[i].grid : nullptr;
            break;
        }
        case 9:
            RankZones();
            break;
        case 10:
            SetupCellSizes();
            break;
        case 11:
            CreateCoordinateGrids();
            break;
        case 12:
            elevation_grid = gridinfo != nullptr ? gridinfo[2].grid : nullptr;
            max_elevation = ComputeGridMaximum(2);
            break;
        case 13: {
            const int i = FindGridIndex("landuse");
            RenumberLanduseCodes(i);
            if (multilayer_table != nullptr) {
                CreateLanduseLayerGrids();
            } else {
                // A single layer: the land-use grid itself, under its layer label.
                float** g = i != 0 ? gridinfo[i].grid : nullptr;
                landuse_layer_grids.assign(2, g);
                if (i != 0) gridinfo[i].label = "landuse1";
                landuse_layers = 1;
            }
            break;
        }
        case 14:
            InitLanduseGrids(landuse_layers);
            break;
        case 15:
            if (irrigation_method != 0)
                RenumberIrrigationCodes(FindGridIndex("irrigation_codes"));
            else
                irrigation_table = nullptr;
            break;
        case 16:
            RenumberSoilCodes(FindGridIndex("soil_types"));
            break;
        case 17:
            if (model_variant == 1) CreateSoilParameterGrids();
            break;
        case 18:
            CreateSlopeAspectGrids();
            break;
        case 19:
            CheckIceFirnGrid();
            break;
        case 20:
            SetupRegressionRegions();
            break;
        case 21:
            break;
        case 22:
            ReadExternalCoupling();
            break;
        default: {  // the closing call
            if (control_file != nullptr) {
                const int closed = std::fclose(control_file);
                control_file = nullptr;
                if (closed != 0) {
                    *out << "error closing " << control_file_path << "\n";
                    throw 11;
                }
            }
            SetOutputInterval(1);
            if (!pending.empty()) {
                for (const std::string& what : pending) *out << what << " is not supported yet\n";
                throw fq::kNotSupportedYet;
            }
            break;
        }
    }
}

// ---- hand-over and release ----

control_settings defaultini::GetSettings() {
    control_settings c;
    c.compiled_control_file_path = handover_path;
    c.output_interval = general.output_interval;
    c.report_missing_stations = general.report_missing_stations;
    c.third_flag = general.third_flag;
    c.min_to_int_end = general.min_to_int_end;
    c.meteo_count = general.meteo_count;
    c.latitude = general.latitude;
    c.longitude = general.longitude;
    c.reference_meridian = general.reference_meridian;
    c.time_shift = general.time_shift;
    c.meteo_names = std::move(general.meteo_names);
    c.output_list_count = general.output_list.empty() ? 0 : general.output_list[0];
    c.output_list = std::move(general.output_list);
    c.grid_count = grid_count;
    c.zone_code_index = zone_code_index;
    c.zone_table = zone_table;
    c.row_extents = row_extents;
    c.number_of_zones = number_of_zones;
    c.largest_zone_code = largest_zone_code;
    c.region_table = region_table;
    c.number_of_regions = number_of_regions;
    c.largest_region_code = largest_region_code;
    c.region_code_index = region_code_index;
    c.ncols = ncols;
    c.nrows = nrows;
    c.xllcorner = xllcorner;
    c.yllcorner = yllcorner;
    c.cellsize = cellsize;
    c.nodata = nodata;
    c.start_hour = dates.start_hour;
    c.start_day = dates.start_day;
    c.start_month = dates.start_month;
    c.start_year = dates.start_year;
    c.end_hour = dates.end_hour;
    c.end_day = dates.end_day;
    c.end_month = dates.end_month;
    c.end_year = dates.end_year;
    c.landuse_table = landuse_table;
    c.soil_table = soil_table;
    c.irrigation_table = model_variant == 2 ? irrigation_table : nullptr;
    c.multilayer_table = multilayer_table;
    handover_path.clear();
    return c;
}

void defaultini::FreeGridOnce(float** grid) {
    if (grid != nullptr && released_.insert(grid).second) FreeMatrix(grid, 1, nrows, 1, ncols);
}

void defaultini::FreeStackOnce(float*** stack, int last_layer) {
    if (stack != nullptr && released_.insert(stack).second) FreeMatrix3D(stack, 1, nrows, 1, ncols, last_layer);
}

void defaultini::Release() {
    if (control_file != nullptr) {
        std::fclose(control_file);
        control_file = nullptr;
    }
    landuse_layer_grids.clear();
    // A grid or stack may stand in more than one place (a layer array and
    // its entry); each is freed once.
    if (gridinfo != nullptr) {
        const int last = std::min(grid_count + 2, gridmaxanzahl - 1);
        for (int i = 1; i <= last; ++i) {
            FreeGridOnce(gridinfo[i].grid);
            FreeStackOnce(gridinfo[i].stack, gridinfo[i].last_layer);
            UnregisterGrid(i);
        }
    }
    released_.clear();
    modelobject::Release();
}
