#pragma once
// The control-file reader and model set-up of one run. The application
// builds it, calls ReadNextStage until it reports done (23 reading stages
// and a closing call), takes the settings with GetSettings and releases it
// last of all components.
//
// needs (fq::labels, looked up when given):
//   kCellSizeX, kCellSizeY, kRelCellArea    given cell sizes (else derived)
//   kSlopeAngle, kSlopeAspect                given topography (else derived)
//   kRegressionRegions, kSoilTypes, kLanduse, kIrrigationCodes, kIceFirn,
//   kSoilStorage                             code and storage grids of the lists
//   kRootDepth1                              the old soil model's available moisture
//   kAlbedo                                  the land-use table's albedo series
//   kTemperature, kMeanThetaInRootZone       dynamic phenology (meteo, soil)
//   kGwTableExtern and any label             the external coupling
// provides (registers, beside the grids the control file lists under its
// own labels, kElevationModel among them):
//   kCellSizeX, kCellSizeY, kRelCellArea, kCoordX, kCoordY, kSlopeAngle,
//   kSlopeAspect                             derived from the zone grid and the DEM
//   kAvailableSoilMoisture (and kHydraulicConductivity, kFillablePorosity)
//                                            the old soil model's parameter grids
//   kLanduse1 (kLanduse + layer)             the land use per vegetation layer
//   per layer: kRootDepth, kVegetationCoverage, kLeafAreaIndex, kCanopyResistance,
//   kInterceptionResistance, kRoughnessLength, kVegetationStart, kVegetationStop,
//   kVegetationDuration; kEvaporationResistance
//   dynamic phenology: kTemperatureAvg, kTemperatureMovAvg7, kStartDayOfLeafFall;
//   per layer kSumOfForcingUnits, kPhenoStart, kSumOfChillingUnits,
//   kForcingThreshold, kMultipleStartTimes
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "control/control_file_compiler.h"
#include "control/control_settings.h"
#include "control/external_coupling.h"
#include "control/general_settings.h"
#include "control/landuse_grids_class.h"
#include "control/model_time.h"
#include "control/model_variant.h"
#include "framework/region_record.h"
#include "framework/modelobject.h"

class defaultini : public modelobject {
public:
    // status: 0, or the int thrown while constructing (103 for anything else).
    defaultini(int& status, std::ostream& os, const std::string& control_file_path, int model_variant,
               gridinfo_entry* grid_table);

    // Stage 0: the compiled copy and the general sections.
    virtual void CompileSymbols(const std::string& control_path, std::string& compiled_path);
    virtual void ReadGeneralSettings(const std::string& compiled_path);
    virtual void SubstituteSymbols(std::string& line, long line_number, const symbol_table& symbols);
    // A schedule phrase of type k (its position) cannot be read: the two
    // forms, then error 29.
    virtual void IrrigationDescriptionError(int k);

    // Called every time step: writes the variable grids by their write codes.
    virtual void WriteVariableGrids(long hour, long day, long month, long year);
    virtual void ReadMultilayerLanduseTable();
    virtual void ReadLanduseTable(int variant);
    virtual void ReadSoilTable(int variant);
    virtual void ReadRadiationCorrection();
    virtual void ReadModelTime();
    // [zone_grid], [elevation_model] and [standard_grids] into entries 1..n+2
    // (names, labels and fill codes; no grid file is read yet).
    virtual void ReadGridList();
    virtual void ReadIrrigationTable(int variant);
    // The zone grid of entry 1; its header sets the model geometry.
    virtual void ReadZoneGrid(int& columns, int& rows, float& x, float& y, float& size, float& nodata_value);
    // The zone table, the code index and the row extents of the zone grid of
    // table entry 1; each cell weighs its weights value (1 without).
    virtual void RankZones(gridinfo_entry* table, float** weights, int columns, int rows, float nodata_value);
    virtual void RenumberLanduseCodes(int index);
    virtual void RenumberSoilCodes(int index);
    virtual void RenumberIrrigationCodes(int index);
    // The table positions that the code grid of the label holds once
    // renumbered (entries 0 for any other grid).
    coupling_code_rule CodeGridRule(const std::string& label) const;
    // [variable_grids]: registered with their write codes, read from their
    // files or filled with their default values.
    virtual void ReadVariableGrids();
    virtual void CreateSoilParameterGrids();
    // The cell becomes the mean of its neighbours that are not nodata, when
    // it has any.
    virtual void FillFromNeighbours(int row, int col, float** grid);
    // With the radiation correction on: slope_angle and slope_aspect from the
    // elevation model, unless given.
    virtual void CreateSlopeAspectGrids();
    // Zones holding ice or firn must hold nothing else.
    virtual void CheckIceFirnGrid();
    // With a regression_regions grid: the region table and the blending
    // grids of the regressions near region borders.
    virtual void SetupRegressionRegions();
    // The region table and code index of the region grid at that entry.
    virtual void RankRegions(int index);
    // Fills the blending grids; region-grid cells outside the domain become
    // nodata.
    virtual void CreateRegionWeightGrids();
    // CellSizeX, CellSizeY and RelCellArea: derived unless given, checked
    // when all three are given.
    virtual void SetupCellSizes();
    // CoordX and CoordY: the lower-left corner of every cell.
    virtual void CreateCoordinateGrids();
    virtual float GetGridMaximum();
    // The largest value of a grid over the domain; kept for GetGridMaximum.
    virtual float ComputeGridMaximum(int index);
    // With a multilayer table: one land-use grid per layer; sets the number
    // of land-use layers.
    virtual void CreateLanduseLayerGrids();
    virtual void InitLanduseGrids(int layers);
    // Every time step, before the variable grids are written: the daily
    // mean temperature of the phenology; at the step that ends a model day
    // (hour + hour shift = 24) the phenology's day and the parameter grids
    // of that day. The vegetation durations count every step.
    virtual void UpdateLanduseGrids(long hour, long day, long month, long year, int step_minutes);
    // A restart: the land-use parameters of the date the earlier run ended
    // with, as its storage content file keeps it; from a file without it,
    // those of the day before the start date.
    void StartLanduseForRestart();
    // The storage content file the run's end appends that date to (none:
    // nothing is appended).
    void SetRestartFile(const std::optional<std::string>& file) { restart_file_ = file; }
    // ---- external coupling ----
    // Stage 22: [ExternalCoupling], when present.
    virtual void ReadExternalCoupling();
    // Once every component exists: the internal grids and statistics the
    // coupling names.
    virtual void LinkCouplingGrids(statistics_registry* registry, int capacity);
    virtual bool IsCouplingOn();
    const coupling_settings& GetCouplingSettings() const { return coupling.settings; }
    virtual std::string GetSemaphoreFile();
    virtual std::string GetInformSemaphoreFile();
    virtual std::string GetInformSemaphoreContent();
    virtual long GetWaitInterval();
    virtual char GetCouplingInterval();
    virtual int GetExternalTimeStep();
    virtual bool HasExternalGWTable();
    // The import of an exchange, with its date.
    virtual void ReadExternalGrids(long year, long month, long day, long hour);
    // After a step without export.
    virtual void AccumulateCouplingOutput();
    // After an export step: the date of the last import and whether a day,
    // month or year has ended since.
    virtual void WriteCouplingOutput(int day, int month, int year, unsigned char day_ended,
                                     unsigned char month_ended, unsigned char year_ended);

    void Release() override;

    // Performs the next stage; after the last one, the closing call sets done.
    void ReadNextStage(bool& done);
    // Every stage in one call.
    void ReadAllStages();
    // Once, after the last stage.
    control_settings GetSettings();

    int model_variant = 0;  // a fq::model_variant: 1 derives the soil parameter grids; only 2 hands over irrigation
    int stage = 0;
    std::string handover_path;  // the compiled control file, for the application

    general_settings general;
    model_time dates;
    int radiation_method = 0;
    int irrigation_method = 0;

    // Grids entered after entries 1 and 2: standard, variable, derived.
    int grid_count = 0;
    float** zone_grid = nullptr;       // gridinfo entry 1
    float** elevation_grid = nullptr;  // gridinfo entry 2
    float max_elevation = 0.0f;
    std::vector<int> fill_codes;  // per gridinfo entry 0..n+2 of the grid list

    int variable_grid_count = 0;
    int first_variable_entry = 0;
    std::vector<int> variable_read_flags;  // 1..m
    float** soil_storage_grid = nullptr;
    float** ice_firn_grid = nullptr;

    // Derived (or given) grids and their entries.
    float** cell_size_x = nullptr;
    float** cell_size_y = nullptr;
    float** rel_cell_area = nullptr;
    float** coord_x = nullptr;
    float** coord_y = nullptr;
    float** slope_angle = nullptr;
    float** slope_aspect = nullptr;
    int cell_size_x_entry = 0, cell_size_y_entry = 0, rel_cell_area_entry = 0;
    int coord_x_entry = 0, coord_y_entry = 0, slope_angle_entry = 0, slope_aspect_entry = 0;
    bool cell_size_x_given = false, cell_size_y_given = false, rel_cell_area_given = false;
    std::vector<float**> landuse_layer_grids;  // layers 1..n; element 0 repeats layer 1
    int landuse_layers = 0;
    // The land-use parameter grids and the dynamic phenology.
    landuse_grids_class landuse{*this};

    irrigation_type_class* irrigation_table = nullptr;
    // The code grids once renumbered to table positions, and the soil
    // parameter grids of model variant 1 (derived or given).
    float** landuse_grid = nullptr;
    float** soil_grid = nullptr;
    float** irrigation_grid = nullptr;
    float** available_soil_moisture = nullptr;
    float** hydraulic_conductivity = nullptr;
    float** fillable_porosity = nullptr;
    int available_soil_moisture_entry = 0, hydraulic_conductivity_entry = 0, fillable_porosity_entry = 0;

    region_record* region_table = nullptr;
    int* region_code_index = nullptr;
    int number_of_regions = 0;
    int largest_region_code = 0;
    double region_transition_distance = 0.0;  // map units
    float** region_grid = nullptr;
    float** region_weights1 = nullptr;
    float** region_regions2 = nullptr;
    float** region_weights2 = nullptr;
    float** region_regions3 = nullptr;
    float** region_weights3 = nullptr;
    int region_grid_entry = 0, region_weights1_entry = 0, region_regions2_entry = 0, region_weights2_entry = 0;
    int region_regions3_entry = 0, region_weights3_entry = 0;

    external_coupling coupling;

    // The message of a full grid table during set-up.
    inline static const std::string kNoFreeGrid =
        "no free grid found in memory (at position " + std::to_string(gridmaxanzahl) + ")\n";
    // The first entry without a file name (the reader names its entries
    // before it fills them); error 12 with full_message when there is none.
    int FirstFreeEntry(const std::string& full_message = kNoFreeGrid);

private:
    // One call per stage, in the order of RunStage.
    void RunStage(int s);
    void CompileAndReadGeneral();            // 0
    void OpenAndReadGridList();              // 1
    void ReadModelTimeAndEndDate();          // 2
    void ReadLanduseTables();                // 3
    void ReadIrrigationAndRadiation();       // 5
    void ReadZoneGridGeometry();             // 6
    void ReadGridFiles();                    // 7
    void TakeCellWeights();                  // 8
    void TakeElevationGrid();                // 12
    void SetupLanduseLayers();               // 13
    void SetupIrrigationCodes();             // 15
    void CreateVariantSoilParameterGrids();  // 17
    void FinishReading();                    // the closing call

    void ReadListedGrids();
    void ClearDerivedGrids();
    void ClearRegions();
    // Registers a derived grid (write code 0) in the first free entry and
    // allocates it; full_message is printed when the table is full.
    int RegisterDerivedGrid(const std::string& file_name, const std::string& label,
                            const std::string& full_message = kNoFreeGrid);
    // Writes a derived grid once to its file.
    void WriteDerivedGrid(int index);
    void FreeGridOnce(float** grid);
    void FreeStackOnce(float*** stack, int last_layer);

    std::set<const void*> released_;
    // Storage behind zone_table, zone_code_index and row_extents.
    std::vector<zone_record> zone_table_store_;
    std::vector<int> zone_code_store_;
    std::vector<row_extent> row_extent_store_;
    // Storage behind region_table and region_code_index.
    std::vector<region_record> region_table_store_;
    std::vector<int> region_code_store_;
    std::optional<std::string> restart_file_;
};
