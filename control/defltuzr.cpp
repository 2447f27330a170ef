/*
 * Builds the model set-up from the control file in a fixed sequence of stages, numbered 0 to 23,
 * and keeps the resulting tables and grids until Release. ReadNextStage runs one stage per call
 * and ReadAllStages runs those that remain; stages pass their results on through members such as
 * control_file_path, nrows, ncols and gridinfo. Much of the work is delegated to free functions
 * that receive this object, and to the landuse and coupling members. GetSettings hands the results
 * to the application, and Release frees the grids and tables, so it must follow the last use of
 * those pointers.
 */
#include "control/defltuzr.h"

#include <algorithm>
#include <set>
#include <utility>

#include "control/irrigation_table_reader.h"
#include "control/irrigation_type_class.h"
#include "control/landuse_restart.h"
#include "control/landuse_table_reader.h"
#include "control/multilayer_landuse_table_reader.h"
#include "control/soil_table_reader.h"
#include "framework/capture_status.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/submodel_grids.h"

defaultini::defaultini(int& status, std::ostream& os, const std::string& path, int variant,
                       gridinfo_entry* grid_table)
    : modelobject(os, path) {
    status = 0;
    fq::CaptureStatus(status, *out, object_name, [&] {
        *out << "file defltuzr, compiled at " << __DATE__ << ", " << __TIME__ << "\n";
        object_name = "defaults";
        model_variant = variant;
        // The pointer is kept, not a copy of the table, so the caller's table must stay alive
        // until Release has freed the grids entered in it.
        gridinfo = grid_table;
        landuse_layer_grids.assign(1, nullptr);
    });
}

// ---- stage 0 ----

void defaultini::CompileSymbols(const std::string& control_path, std::string& compiled_path) {
    fq::CompileSymbols(*out, control_path, compiled_path);
}

void defaultini::SubstituteSymbols(std::string& line, long line_number, const symbol_table& symbols) {
    fq::SubstituteSymbols(*out, line, line_number, symbols);
}

void defaultini::ReadGeneralSettings(const std::string& compiled_path) {
    fq::control_file_session file(*this, compiled_path, {"Fehler beim Oeffnen ", "error closing "});
    fq::ReadGeneralSections(*this, general);
    file.Close();
}

// ---- general settings and model time ----

void defaultini::ReadModelTime() {
    fq::ReadModelTimeSection(*this, dates);
    // Element 2 is February; its length follows the end year, so the dates must have been read
    // before this line.
    days_per_month[2] = fq::FebruaryLength(dates.end_year);
}

void defaultini::ReadRadiationCorrection() { radiation_method = fq::ReadRadiationMethod(*this); }

// ---- land-use parameter grids and dynamic phenology ----

void defaultini::CreateLanduseLayerGrids() { landuse.CreateLanduseLayerGrids(); }
void defaultini::InitLanduseGrids(int layers) { landuse.InitLanduseGrids(layers); }

void defaultini::UpdateLanduseGrids(long hour, long day, long month, long year, int step_minutes) {
    landuse.UpdateLanduseGrids(hour, day, month, year, step_minutes);
}

// ---- external coupling ----

void defaultini::ReadExternalCoupling() {
    // The file stays open for the closing call.
    fq::OpenControlFile(*this, control_file_path, {}, "r", fq::kGridFileNotOpened);
    coupling.Read(*this);
}

void defaultini::LinkCouplingGrids(statistics_registry* registry, int capacity) {
    coupling.Link(*this, registry, capacity);
    // The code rules come from this object rather than from the coupling, so they are filled in
    // once linking is done, by the internal name of each grid to be read.
    for (coupling_read_grid& g : coupling.settings.read_grids) g.codes = CodeGridRule(g.internal_name);
}

bool defaultini::IsCouplingOn() { return coupling.IsOn(); }
std::string defaultini::GetSemaphoreFile() { return coupling.settings.semaphore_file; }
std::string defaultini::GetInformSemaphoreFile() { return coupling.settings.inform_semaphore_file; }
std::string defaultini::GetInformSemaphoreContent() { return coupling.settings.inform_semaphore_content; }
long defaultini::GetWaitInterval() { return coupling.settings.wait_interval; }
char defaultini::GetCouplingInterval() { return coupling.settings.interval; }
int defaultini::GetExternalTimeStep() { return coupling.settings.external_time_step; }
bool defaultini::HasExternalGWTable() { return coupling.HasExternalGWTable(); }

void defaultini::ReadExternalGrids(long year, long month, long day, long hour) {
    coupling.ReadExternalGrids(*this, year, month, day, hour);
}

void defaultini::AccumulateCouplingOutput() { coupling.Accumulate(*this); }

void defaultini::WriteCouplingOutput(int day, int month, int year, unsigned char day_ended,
                                     unsigned char month_ended, unsigned char year_ended) {
    // The flags arrive as bytes; any nonzero value counts as true.
    coupling.Write(*this, day, month, year, day_ended != 0, month_ended != 0, year_ended != 0);
}

// ---- reading stages ----

void defaultini::ReadNextStage(bool& done) {
    done = false;
    // A call after the last stage does no work and just reports done again.
    if (stage > 23) {
        done = true;
        return;
    }
    // The counter moves on after the stage has returned. If a stage throws, stage still names it,
    // and another call would start that same stage again.
    RunStage(stage);
    ++stage;
    // done becomes true in the same call that runs stage 23, so a caller needs no extra call to
    // find the end.
    done = stage > 23;
}

void defaultini::ReadAllStages() {
    for (bool done = false; !done;) ReadNextStage(done);
}

// The order carries dependencies: stage 0 supplies the compiled path that stage 1 opens, stage 6
// reads the geometry that stage 9 passes on, stage 8 fetches the weights for stage 9, and stage 13
// must precede stage 14, which takes landuse_layers as its argument.
void defaultini::RunStage(int s) {
    switch (s) {
        case 0: CompileAndReadGeneral(); break;
        case 1: OpenAndReadGridList(); break;
        case 2: ReadModelTimeAndEndDate(); break;
        case 3: ReadLanduseTables(); break;
        case 4: ReadSoilTable(model_variant); break;
        case 5: ReadIrrigationAndRadiation(); break;
        case 6: ReadZoneGridGeometry(); break;
        case 7: ReadGridFiles(); break;
        case 8: TakeCellWeights(); break;
        case 9: RankZones(gridinfo, cell_weights, ncols, nrows, nodata); break;
        case 10: SetupCellSizes(); break;
        case 11: CreateCoordinateGrids(); break;
        case 12: TakeElevationGrid(); break;
        case 13: SetupLanduseLayers(); break;
        case 14: InitLanduseGrids(landuse_layers); break;
        case 15: SetupIrrigationCodes(); break;
        case 16: RenumberSoilCodes(FindGridIndex(fq::labels::kSoilTypes)); break;
        case 17: CreateVariantSoilParameterGrids(); break;
        case 18: CreateSlopeAspectGrids(); break;
        case 19: CheckIceFirnGrid(); break;
        case 20: SetupRegressionRegions(); break;
        // This number has no work but still takes one call of ReadNextStage.
        case 21: break;
        case 22: ReadExternalCoupling(); break;
        default: FinishReading(); break;
    }
}

void defaultini::CompileAndReadGeneral() {
    // Until compiling succeeds, the path to hand over is that of the control file itself, even if
    // control_file_path has already been changed when an exception leaves this method.
    handover_path = control_file_path;
    // The copy is essential. CompileSymbols sets its second argument while still using the first;
    // were both control_file_path, its test for compiled_path equal to control_path would hold and
    // it would throw.
    const std::string source = control_file_path;
    // From here on control_file_path names the compiled copy: run.ctl has become run.$$$, and the
    // later stages open that file.
    CompileSymbols(source, control_file_path);
    handover_path = control_file_path;
    ReadGeneralSettings(control_file_path);
    min_to_int_end = general.min_to_int_end;
    // Minutes to hours: 90 minutes give a shift of 1.5.
    hour_shift = min_to_int_end / 60.0f;
}

namespace {
// Stages 1 to 5 read the compiled file in one pass.
const fq::control_file_texts kTableStageTexts{"Fehler beim Oeffnen ", "Fehler beim schliessen "};
}  // namespace

// Leaves the file open on purpose; ReadIrrigationAndRadiation closes it at the end of stage 5, so
// the stages between must neither open nor close it.
void defaultini::OpenAndReadGridList() {
    fq::OpenControlFile(*this, control_file_path, kTableStageTexts);
    ReadGridList();
}

void defaultini::ReadModelTimeAndEndDate() {
    ReadModelTime();
    SetEndDate(dates.end_year, dates.end_month, dates.end_day, dates.end_hour);
}

void defaultini::ReadLanduseTables() {
    ReadMultilayerLanduseTable();
    ReadLanduseTable(model_variant);
}

void defaultini::ReadIrrigationAndRadiation() {
    // Reset before the table is read, since SetupIrrigationCodes later takes 0 to mean that there
    // is no irrigation.
    irrigation_method = 0;
    ReadIrrigationTable(model_variant);
    ReadRadiationCorrection();
    fq::CloseControlFile(*this, control_file_path, kTableStageTexts);
}

void defaultini::ReadZoneGridGeometry() {
    ClearDerivedGrids();
    ReadZoneGrid(ncols, nrows, xllcorner, yllcorner, cellsize, nodata);
    // Entry 1 of the grid table is the zone grid and entry 2 the elevation grid; both positions
    // are fixed, while other grids are found by label.
    zone_grid = gridinfo[1].grid;
}

void defaultini::ReadGridFiles() {
    ReadListedGrids();
    ReadVariableGrids();
}

void defaultini::TakeCellWeights() {
    // Fetched before SetupCellSizes runs in stage 10, so RankZones works with the grid found at
    // this point, whatever that later stage does.
    cell_weights = fq::OptionalGrid(*this, fq::labels::kRelCellArea);
}

void defaultini::TakeElevationGrid() {
    elevation_grid = gridinfo[2].grid;
    max_elevation = ComputeGridMaximum(2);
}

void defaultini::SetupLanduseLayers() {
    const int i = FindGridIndex(fq::labels::kLanduse);
    // Renumbering comes first so that the layer set-up below starts from positions, not from the
    // codes of the file. An index of 0 means that there is no land-use grid.
    RenumberLanduseCodes(i);
    if (multilayer_table != nullptr) {
        CreateLanduseLayerGrids();
        return;
    }
    // A single layer: the land-use grid itself, under its layer label.
    float** g = i != 0 ? gridinfo[i].grid : nullptr;
    // Both elements get the same pointer, and layer 1 is element 1. Without a land-use grid the
    // pointer is null, yet landuse_layers still becomes 1.
    landuse_layer_grids.assign(2, g);
    // The entry changes its label here, so a lookup by kLanduse has to be made before this line,
    // as the one above is.
    if (i != 0) gridinfo[i].label = fq::labels::kLanduse1;
    landuse_layers = 1;
}

void defaultini::SetupIrrigationCodes() {
    if (irrigation_method != 0)
        RenumberIrrigationCodes(FindGridIndex(fq::labels::kIrrigationCodes));
    else
        irrigation_table = nullptr;
}

void defaultini::CreateVariantSoilParameterGrids() {
    if (model_variant == fq::kOldSoilModel) CreateSoilParameterGrids();
}

void defaultini::FinishReading() {
    // ReadExternalCoupling may have left the file open; the test covers the case that it is
    // already closed.
    if (control_file != nullptr) fq::CloseControlFile(*this, control_file_path);
    SetOutputInterval(1);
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
    // The count is read from element 0 before the list is moved away in the next line; the other
    // order would lose it.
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
    c.geometry = Geometry();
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
    // Other model variants get null here, but the member keeps the table and Release still deletes
    // it.
    c.irrigation_table = model_variant == fq::kLayeredSoilModel ? irrigation_table : nullptr;
    c.multilayer_table = multilayer_table;
    handover_path.clear();
    return c;
}

// The insertion yields true the first time an address is seen, which makes a second call for the
// same grid harmless. nrows and ncols must still be those the grid was allocated with.
void defaultini::FreeGridOnce(float** grid) {
    if (grid != nullptr && released_.insert(grid).second) FreeMatrix(grid, 1, nrows, 1, ncols);
}

void defaultini::FreeStackOnce(float*** stack, int last_layer) {
    if (stack != nullptr && released_.insert(stack).second) FreeMatrix3D(stack, 1, nrows, 1, ncols, last_layer);
}

void defaultini::StartLanduseForRestart() {
    // Without a restart file and with a file that yields no date the result is the same start from
    // the day before; the note is printed in the second case alone.
    const std::optional<fq::landuse_date> d = restart_file_ ? fq::ReadLanduseDate(*restart_file_, *out) : std::nullopt;
    if (d) {
        landuse.StartFrom(d->day, d->month, d->year);
        landuse.moving_average_days = d->moving_average_days;
        return;
    }
    if (restart_file_)
        *out << "note: no date of the land-use parameters in " << *restart_file_
             << "; the restart starts from those of the day before its start date\n";
    landuse.StartFromDayBefore();
}

// Failures of the section and of the land-use release are kept as codes and thrown at the very
// end, so that neither stops the memory from being freed.
void defaultini::Release() {
    // After the submodels' sections, at the end of a run that went well.
    // A section not written keeps the old file: the run must not end as a
    // normal one, but the rest is released first.
    int section_error = 0;
    // Must run before landuse.Release, while the date and the averaging length of the current
    // values are still in place.
    if (state != 0 && restart_file_ &&
        !fq::AppendLanduseDate(*restart_file_, {landuse.values_day, landuse.values_month, landuse.values_year,
                                                landuse.moving_average_days})) {
        *out << "error writing storage content file " << *restart_file_ << ": section " << fq::kLanduseSection
             << " not written\n";
        section_error = fq::kResultFileFailed;
    }
    fq::CloseControlFileQuietly(*this);
    coupling.Release(*this);
    fq::DeleteMultilayerLanduseTable(multilayer_table);
    fq::DeleteLanduseTable(landuse_table);
    fq::DeleteSoilTable(soil_table);
    fq::DeleteIrrigationTable(irrigation_table);
    landuse_layer_grids.clear();
    const int end_write_error = landuse.Release();
    // A grid or stack may stand in more than one place (a layer array and
    // its entry); each is freed once.
    if (gridinfo != nullptr) {
        // grid_count leaves out entries 1 and 2, so 10 counted grids occupy entries 1 to 12; the
        // cap keeps the index inside the table.
        const int last = std::min(grid_count + 2, gridmaxanzahl - 1);
        for (int i = 1; i <= last; ++i) {
            FreeGridOnce(gridinfo[i].grid);
            FreeStackOnce(gridinfo[i].stack, gridinfo[i].last_layer);
            // The entry is unregistered last because the pointers and last_layer are read from it
            // just before.
            UnregisterGrid(i);
        }
    }
    // The addresses must be forgotten: a later allocation may get the same one, and its release
    // would then be skipped.
    released_.clear();
    ClearDerivedGrids();
    // zone_grid and elevation_grid were further pointers to the grids of entries 1 and 2, freed in
    // the loop above, so they are cleared and not freed again.
    zone_grid = elevation_grid = soil_storage_grid = ice_firn_grid = nullptr;
    landuse_grid = soil_grid = irrigation_grid = nullptr;
    available_soil_moisture = hydraulic_conductivity = fillable_porosity = nullptr;
    cell_weights = nullptr;
    row_extents = nullptr;
    zone_code_index = nullptr;
    zone_table = nullptr;
    row_extent_store_ = {};
    zone_code_store_ = {};
    zone_table_store_ = {};
    ClearRegions();
    modelobject::Release();
    // One code can leave the method; if both failures occurred, the section error takes
    // precedence.
    if (section_error != 0) throw section_error;
    if (end_write_error != 0) throw end_write_error;
}
