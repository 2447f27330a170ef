#pragma once
// Soil water of the unsaturated zone and the runoff per subbasin.
//
// Its subbasins are the zones of its own zone grid "zonegrid_soilmodel":
// once it is on, its zone fields hold the subbasin table that the driver
// hands to irrigation, groundwater and routing. While it is off they keep
// the zone data it was given, and it registers "GWTableExtern" and
// "MeanThetaInRootZone" for the coupling and the land-use update.
//
// The set-up reads its section, builds the subbasin table, its grids,
// statistics and initial state, the travel-time zones and the runoff
// arrays; each step advances every soil column and turns the cells' runoff
// into the runoff of every subbasin.
//
// needs (fq::labels::): kSubbasins, kElevationModel, kSoilTypes, kSlopeAngle;
//   per vegetation layer kLanduse, kRootDepth, kVegetationCoverage (1..nveg)
//   and kPotTranspiration, kRealTranspiration (0..nveg); kPotentialEvaporation,
//   kRealEvaporation; water input kThroughfall0, else kSnowcoverOutflow, else
//   kPrecipitation. Optional or by switch: kFlowTimes, kSnowStorageSolid,
//   kIceFirn, kDirectRunoffSiltingUp or kSurfStorSiltingUp,
//   kMaxPondingStorage (ponds), kDrainageDepth, kDrainageDistance (drains),
//   kClayDepth (clay), kIrrigationCodes (irrigation), kLakeCodes (lakes);
//   with the groundwater model's river exchange kRiverDepth, kRiverWidth,
//   kRiverLinks, kKolmation, kAquiferThicknessPrefix 1, kGwStorageCoeffPrefix
//   1 and per tracer its flux (fq::TracerFluxLabel) and the groundwater's
//   top layer (fq::TracerStorageLabel).
// provides: kGwTableExtern, kMeanThetaInRootZone (also while off); the stacks
//   kTheta, kHydraulicHeads, kGeodeticHeads, kQDown; kGroundwaterDistance,
//   kGroundwaterLevel, kThetaInGwLevel, kBaseflow, kPondingStorage (ponds),
//   kSb1, kSb2, kRootGrid, kIrrigationAmounts, kMaxPumping, kSbLow, kSbHigh
//   (irrigation), kBalance, kTangensBeta, kMacroporeInfiltration,
//   kNumberOfSubsteps, kGroundwaterRecharge, kCapillaryUprise, kPercolation,
//   kDirectflow, kInterflow, kInfiltrationExcess, kTotalInfiltration,
//   kInfiltrationSaturation, kDrainageFlow, kDrainageLevel (drains);
//   kFlowTimeIntervals (with kFlowTimes: its travel times in steps); per
//   tracer its stack (fq::TracerStorageLabel); kConcQdPrefix and
//   kConcQiPrefix + "<j>_", which the surface routing looks up; and the
//   internal kOldDeltaGw, kRiverInfiltration, kRiverExfiltration, which no
//   other component looks up.
// writes (docs/grid-contracts.md): per layer kRealTranspiration, and
//   kRealEvaporation (adds what it gave); per tracer the top aquifer's
//   storage (kTracerOfTopAquifer).
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/cell_zone.h"
#include "framework/control_point_ring.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_domain.h"
#include "framework/grid_view.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/value_checks.h"
#include "framework/travel_time_blocks.h"
#include "framework/travel_time_zones.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_block_sums.h"
#include "control/soil_class.h"
#include "soil/runoff_rows.h"
#include "soil/soil_cell_batch.h"
#include "soil/soil_cell_step.h"
#include "soil/root_water_uptake.h"
#include "soil/soil_column.h"
#include "soil/soil_section.h"
#include "soil/soil_type_groups.h"
#include "soil/subbasin_table.h"
#include "soil/soil_tracer_record.h"

class irrigation_type_class;

// Per subbasin 1..N (element 0 holds 0).
struct subbasin_parameters {
    std::vector<float> codes;
    std::vector<float> drainage_density;
    std::vector<float> snow_runoff_fraction;  // share of the input that runs off over snow
    std::vector<float> kelsqi;                // minutes
    std::vector<float> kelsqd;                // minutes
    std::vector<float> kelsqlat;              // inverse of the recession constant [1/m]; 0: none
    std::vector<float> Q0;                    // mm per step
};

// The grids the soil model looks up or owns, in one place (null: not
// there). Fluxes in mm of water per model step, storages in mm.
struct soil_grid_refs {
    float** water_input = nullptr;  // mm per step reaching the soil: throughfall0, snowcover_outflow or precipitation
    float** soil_types = nullptr;  // code, soil-table entry of the cell
    float** ice_firn = nullptr;  // code, glacier zone; the soil is not stepped under it
    float** flow_times = nullptr;  // s to the outlet
    float** flow_time_intervals = nullptr;  // the travel-time interval of the cell's runoff (own, from flow_times)
    float** snowstorage_solid = nullptr;  // mm, frozen water of the snow cover
    float** irrigation_amounts = nullptr;  // mm per step, groundwater given to cells irrigated from it
    float** drainage_depth = nullptr;  // m below the surface, depth of the drains
    float** drainage_level = nullptr;  // layer index of the drains (from drainage_depth)
    float** drainage_distance = nullptr;  // m, spacing of the drains
    float** slope_angle = nullptr;  // degrees from the horizontal
    float** groundwater_distance = nullptr;  // m from the surface down to the water table
    float** groundwater_recharge = nullptr;  // mm per step into the groundwater
    float** tangens_beta = nullptr;  // 1, tangent of the slope (from slope_angle)
    float** capillar_uprise = nullptr;  // mm per step, from the groundwater up into the soil
    float** percolation = nullptr;  // mm per step, out of the lowest unsaturated layer
    float** drainage_flow = nullptr;  // mm per step, through the drains
    float** directflow = nullptr;  // mm per step, direct runoff
    float** interflow = nullptr;  // mm per step
    float** baseflow = nullptr;  // mm per step, from the groundwater
    float** old_delta_gw = nullptr;  // mm per step, the baseflow the run starts from
    float** groundwater_level = nullptr;  // layer index of the water table (0: none saturated)
    float** theta_in_gw_level = nullptr;  // m3/m3, water content of the water-table layer
    float** infiltration_excess = nullptr;  // mm per step, infiltration excess
    float** total_infiltration = nullptr;  // mm per step, into the soil
    float** infiltration_saturation = nullptr;  // mm per step, saturation excess
    float** river_depth = nullptr;  // m, depth of the river bed
    float** river_width = nullptr;  // m, width of the river
    float** river_links = nullptr;  // code, routing subbasin of a river cell
    float** max_ponding_storage = nullptr;  // mm, the most a pond holds
    float** ponding_storage = nullptr;  // mm, water ponded on the surface
    float** clay_depth = nullptr;  // m below the surface, top of the clay layer
    float** sb_1 = nullptr;  // 1, relative soil water of the root zone
    float** sb_2 = nullptr;  // 1, relative soil water below the root zone
    float** root = nullptr;  // m, root depth the soil step used
    float** sb_low = nullptr;  // m3/m3, irrigation threshold, lower (theta at the dry suction)
    float** sb_high = nullptr;  // m3/m3, irrigation threshold, upper
    float** irrigation_codes = nullptr;  // code, irrigation-table entry (0 or nodata: none)
    float** max_pumping = nullptr;  // mm per step, groundwater the pumps may take
    float** river_infiltration = nullptr;  // mm per step, from the river into the soil
    float** river_exfiltration = nullptr;  // mm per step, from the soil into the river
    float** kolmation = nullptr;  // 1/s, leakage of the river bed
    float** gw_storage_coeff_1 = nullptr;  // 1, storage coefficient of aquifer layer 1
    float** aquifer_thickness_1 = nullptr;  // m, thickness of aquifer layer 1
    float** macropore_infiltration = nullptr;  // mm per step, through the macropores
    float** mean_theta_in_root_zone = nullptr;  // m3/m3, mean water content of the root zone
    float** number_of_substeps = nullptr;  // sub-steps the cell took in the step
    float** siltingup_input = nullptr;  // mm per step, DirectRunoffSiltingUp or SurfStorSiltingUp
    float** lake_codes = nullptr;  // code, lake of a cell (nodata: none)
};

// The stacks of levels 0..n per cell, each registered with a 2-D grid of
// its own.
struct soil_stacks {
    float*** theta = nullptr;            // m3/m3, water content per layer
    float*** hydraulic_heads = nullptr;  // m, hydraulic head per layer
    float*** geodetic_heads = nullptr;   // m, elevation of each level
    float*** q_down = nullptr;           // m/s, flux to the layer below
};

// The zone statistics in the order of their section lines, SUBSTEPS last,
// each over a zone array of its own.
inline constexpr int kSubstepsStatistic = fq::kSoilStatisticLines;
inline constexpr int kSoilStatistics = fq::kSoilStatisticLines + 1;

struct soil_statistics {
    std::array<std::unique_ptr<zonalstatistic>, kSoilStatistics> series;
    std::array<std::vector<zone_record>, kSoilStatistics> zones;
};

// Per vegetation layer 0..nveg (landuse, root_depth and coverage from 1;
// the evaporation grids only at 0).
struct vegetation_layer_grids {
    std::vector<float**> landuse;             // code, land-use table entry
    std::vector<float**> root_depth;          // m
    std::vector<float**> pot_transpiration;   // mm per step (0: all layers)
    std::vector<float**> real_transpiration;  // mm per step, added to by the soil step
    std::vector<float**> coverage;            // 1, vegetation coverage degree
    std::vector<float**> potential_evaporation, real_evaporation;  // mm per step, of the bare soil
};

class unsatzonmodellklasse : public teilmodellklasse {
public:
    unsatzonmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                         const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table);

    // The travel-time zones, per tracer its stack, statistics, runoff grids
    // and control-cell file, the river-exchange grids and table
    // (groundwater model on), the runoff arrays and the baseflow each
    // subbasin starts from: errors 12, 13, 33, 61 and the statistics'.
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    // Shifts the travel-time zones, steps every column, collects the cells
    // into the zones and statistics and gives every subbasin its runoff.
    void Step(long hour, long day, long month, long year) override;
    // The control cell's buffered lines, then every statistic.
    void FlushStatistics() override;
    void Release() override;

    // Own operations in the order of their slots; the storage file, the
    // soil column and its exchanges come in with the time step.
    virtual std::optional<std::string> GetStorageFileName();
    virtual double DarcyFlux(double k, double h1, double h2, double dz1, double dz2);
    // The soil column's operations; the row loop calls the same kernels
    // directly.
    virtual void CalcHydraulicHeads(fq::soil_column& c, const fq::soil_type_constants& s, int iteration);
    virtual void CalcFluxes(fq::soil_column& c, const fq::soil_type_constants& s);
    virtual double AdjustInterfaceFlux(fq::soil_column& c, const fq::soil_type_constants& s, int k);
    virtual void BalanceLayerWater(fq::soil_column& c, const fq::soil_type_constants& s, int passes);
    virtual double UpdateTheta(fq::soil_column& c, const fq::soil_type_constants& s, int iteration);
    virtual int RootWaterUptake(fq::soil_column& c, const fq::soil_type_constants& s,
                                const fq::uptake_parameters& p, double& root_depth);
    // Every domain cell's column by one model step, rows in parallel.
    virtual void StepRows();
    // Of the cell's theta vector between the depths top and bottom [m];
    // mode 1 the water [m], otherwise the relative moisture.
    virtual float SoilMoistureInDepthRange(float top, float bottom, int soil_type, const float* theta, int mode);
    virtual void WriteControlPointFile(const std::string& file_name, control_point_ring& ring, int first,
                                       int last);
    virtual void CalcMaxPumping();
    // The travel-time zones of every subbasin from the intervals of
    // "flow_times" or one interval each: errors 6 and 61.
    virtual void InitFlowTimeZones();
    // The travel times in intervals of the step, under a label of their own
    // (kFlowTimeIntervals): "flow_times" keeps its seconds.
    void RegisterFlowTimeIntervals();
    // Builds the subbasin table from "zonegrid_soilmodel" into the zone
    // fields: errors 33 (no grid), 3 (a code that is not a whole number in
    // 1..32767), 4 (over 16000 codes), 1 (memory).
    virtual void RankZones();
    // None while off; while on an array not made yet is error 57.
    virtual runoff_array GetQg();
    virtual recession_array GetKelsqi();
    virtual recession_array GetKelsqd();
    virtual runoff_array GetQD();
    virtual runoff_array GetQI();
    virtual runoff_array GetQBb();
    // None while off or while the groundwater model is off.
    virtual riverflow_record* GetRiverflowTable();
    virtual int GetReadGridParameter();  // also while off
    virtual void ApplyExternalGWTable(int time_step);
    // The lake cells of the section's lake flag and method: errors 28, 212,
    // 211 and 11.
    virtual void InitLakeModel(const std::string& section_key);
    // Also while the module is off.
    virtual void SetSurfaceRoutingActive(int active);

    // The section [unsatzon_model] of the storage content file: written at
    // release behind the routing's section (or anew, see
    // storage_file_started), read back with readgrid 1 after the zones are
    // built. 61: the file cannot be opened; 71: the section is missing or
    // disagrees with the control file.
    virtual void WriteStorageContent();
    virtual void ReadStorageContent();
    // One stored value against the control file's, relative tolerance 1e-5
    // of the stored value; an unreadable value disagrees.
    virtual void CheckStorageValue(std::FILE* file, float parameter, const std::string& label);
    // A value read back from file that disagrees with the set-up's.
    [[noreturn]] virtual void StorageMismatchError(std::FILE* file, const std::string& label,
                                                   const std::string& control_value, const std::string& stored_value);
    // Set by the driver: the routing started the storage content file in
    // this run, so the soil section follows its section in the same
    // temporary file (framework/section_files.h).
    bool storage_file_started = false;

    // ---- members ----
    float** gw_table_extern = nullptr;
    int gw_table_extern_index = 0;
    float** balance = nullptr;
    int balance_index = 0;
    float** external_table = nullptr;

    char external_table_applied = 0;
    int surface_routing_active = 0;
    char siltingup_input = 0;  // the water input is "SurfStorSiltingUp"

    std::string storage_file_name;

    int pond = 0;
    int drainage = 0;
    int clay = 0;
    int surface_water_interaction = 0;
    // 1 when the groundwater model is on; set by the driver before
    // SetupTracers.
    int groundwater_switch = 0;
    int lake_flag = fq::kLakesOff;  // the lake method (fq::kLakesOff, fq::kPondedLakes, ...)
    int lake_init_method = 0;

    std::vector<char> glacier_subbasins;  // per subbasin 0..N; empty without "ice_firn"
    riverflow_record* riverflow = nullptr;

    std::string description;  // shown at the end of every progress line

    int control_row = 0;  // 0: no control cell
    int control_column = 0;
    std::vector<std::string> control_files;
    // Per control-cell file (fq::control_cell_file); none without a cell.
    std::vector<control_point_ring> control_rings;

    soil_grid_refs grids;
    vegetation_layer_grids vegetation;

    double k_sat_clay = 0.0;
    double ini_gw_level = 0.0;

    soil_stacks stacks;
    soil_statistics statistics;
    float** elevation = nullptr;  // gridinfo entry 2

    // Statistics and grid lines as the section gives them.
    fq::soil_section section;
    fq::soil_section_tail tail;

    std::vector<float> maxzeit;
    travel_time_zones zoneFZT_QD;
    travel_time_zones zoneFZT_QI;
    double min_dynamic_time_step = 0.0;  // s

    subbasin_parameters subbasins;
    runoff_array QD = nullptr;
    runoff_array QDd = nullptr;
    runoff_array QI = nullptr;
    runoff_array QIi = nullptr;
    runoff_array QBb = nullptr;
    runoff_array Qg = nullptr;
    recession_array kelsqd = nullptr;
    recession_array kelsqi = nullptr;

    int methode = 0;
    int layers = 0;  // n, the most layers of any soil type

    // A restart stack of levels 0..n (error 13 otherwise), and the check of
    // the read state (grids and stacks) before anything computes with it;
    // error 22 names the file, the cell and the level.
    float*** ReadLevelStack(const std::string& file_name);
    void CheckStoredState() const;

    irrigation_type_class* irrigation_table = nullptr;
    float** mean_theta_in_root_zone = nullptr;
    int mean_theta_index = 0;

private:
    void BuildActive();
    void CompleteSubbasinTable();
    void CheckControlCellAndMethod();
    void ReadSubbasinBlock();
    void CloseSectionFile();
    void RegisterSharedGrids();
    void RankingFailed(const fq::subbasin_fault& fault, const std::string& grid_file);
    void AppendToLog(const std::string& text);

    // Grids, statistics and initial state, in the order of the set-up.
    void BuildGrids();
    void LookUpGrids();
    void CheckSoilTypes();
    void CheckIrrigationCodes();
    void CheckRiverLinks();
    // Every domain cell at which needed(r, c) holds: finite, inside b and
    // not nodata; error 22 names the grid's file, label and the cell.
    void CheckGrid(float** grid, const fq::value_bounds& b, const std::function<bool(long, long)>& needed);
    void CheckInputGrids();
    void CheckRiverGrids();
    void CreateStatistic(int which, int precision, const char* title);
    void CreateStatistics();
    void RegisterStateGrids();
    void ReadStoredState();
    void ComputeInitialState();
    void RegisterRemainingGrids();
    void ComputeIrrigationGrids();
    void ComputeDrainageLevels();
    void ConvertPondingStorage();
    void SetDescription();
    void WriteStartLines();
    void SetGlacierFlags();
    void SetLakeCells(int method, const std::string& section_key);
    void StartBaseflow();
    // Each interval's share of its subbasin's weight, reported in
    // "modell.log": errors 6 and 61.
    void ShareFlowTimeZones(const std::vector<int>& intervals);

    // New grids under label in the next free entry, 0 in the grid domain
    // and nodata elsewhere: named and written as the section's line says,
    // or by the label and never written.
    float** OwnLineGrid(const std::string& label, fq::soil_grid line);
    float** OwnLabelGrid(const std::string& label);
    // The domain of the grids made here: InDomain once the subbasin grid is
    // known, before that the zone grid's data cells (every cell without it).
    bool InGridDomain(int r, int c) const {
        return subbasin_grid_ != nullptr ? InDomain(r, c)
                                         : reference_grid == nullptr || fq::InDomain(reference_grid, r, c, nodata);
    }
    // What a full table prints: the text of the part being set up.
    const fq::full_table_message& FullTable() const {
        return full_table_ != nullptr ? *full_table_ : fq::kNoFreeGridGerman;
    }
    float*** OwnStack(const std::string& label, fq::soil_grid line, bool read);
    // Registers a stack of n levels with a 2-D grid of its own (returned);
    // the stack is freed when that fails.
    float** RegisterStack(const std::string& label, const std::string& file_name, float*** s, int write_code);
    float** ReadLineGrid(const std::string& label, fq::soil_grid line);
    void Register(const std::string& label, const std::string& file_name, float** grid, float*** stack,
                  int levels, int write_code);
    // The cells the subbasin table counts: within the zone grid's row
    // extents and not nodata in "zonegrid_soilmodel" (IsDataCell: the table
    // was ranked under that rule, so every such cell has its subbasin).
    bool InDomain(int r, int c) const {
        return c >= row_extents[r].first && c <= row_extents[r].last && fq::IsDataCell(subbasin_grid_, r, c, nodata);
    }
    // The cells InDomain admits, row by row: for the domain loops.
    fq::grid_domain Domain() const {
        return fq::DataCellsOf(fq::grid_view{subbasin_grid_, nrows, ncols, nodata}, row_extents);
    }
    int SubbasinOf(int r, int c) const { return fq::ZoneOf(zone_code_index, subbasin_grid_, r, c); }
    float Weight(int r, int c) const { return cell_weights != nullptr ? cell_weights[r][c] : 1.0f; }
    const soil_class& SoilOf(int r, int c) const { return soil_table[static_cast<int>(grids.soil_types[r][c])]; }
    const std::string& FileOf(float** grid) const;

    void ReadStorageSection(std::FILE* file);
    // A stored value that is no finite number: error 71 naming file and line.
    [[noreturn]] void RefuseStoredValue(std::FILE* file, double value, const std::string& label,
                                        const fq::value_bounds& b = fq::kAnyFinite);
    // The parts of Step.
    void CollectCells();
    void ConcentrateRunoff();
    // The control cell's rings and files (created anew by the constructor).
    void CreateControlCellFiles();
    void AppendControlCellRecords();
    void RecordControlCell(int r, int c, const fq::soil_column& col);
    void WriteControlRing(int which);
    void WriteControlRings();
    void WriteEndLines();
    // The control cell's water [mm] and the mean of all cells [m] in
    // "modell.log"; the formats take row, column and the value.
    void AppendSoilWaterLines(const char* control_cell_format, const char* mean_format);
    double CellSoilWater(int r, int c) const;  // m
    double MeanSoilWater() const;
    void WriteStepGrids();
    zonalstatistic* Statistic(int which);
    // The cells' zone statistics of the step, in fixed blocks of rows on
    // many threads.
    void CollectCellStatistics();
    void ReportSubbasinValue(int which, int i, double value);
    std::vector<double> baseflow_sum_, baseflow_weight_;  // per subbasin, of the step
    // CollectCells' sums per block of rows: the travel-time entries, and
    // per subbasin the baseflow's sum and weight (collect_blocks_[0]) and
    // each tracer's mass and water (collect_blocks_[j]).
    fq::travel_time_blocks qd_blocks_, qi_blocks_;
    struct flow_sums {
        double sum = 0.0, weight = 0.0;
    };
    std::vector<fq::zone_block_sums<flow_sums>> collect_blocks_;
    std::vector<int> step_grid_indices_;

    // The time step's per-thread records and per-soil-type constants, made
    // at the first step.
    void PrepareColumns();
    void CheckLanduseCodes();
    fq::step_settings StepSettings() const;
    // One thread's records of the row loop: the column lanes with their
    // cells' records (lane 0 also the one cell stepped alone) and the
    // grouping of a row's cells by soil type.
    struct row_worker {
        row_worker(int layers, int vegetation_layers, int soil_types, int cells)
            : batch(layers, vegetation_layers), groups(soil_types, cells, layers) {}
        fq::soil_cell_batch batch;
        fq::soil_type_groups groups;
        // The row's single grids that a cell's fill reads, fetched ahead
        // for the cell after the next as its stacks are.
        std::vector<const float*> ahead;
    };
    void SingleGridRows(int r, std::vector<const float*>& rows) const;
    // Row r's cells; their messages go to messages (the row's own buffer).
    void StepRow(int r, const fq::step_settings& set, row_worker& w, std::ostream& messages);
    // A cell's step alone; its input and state into the lane's records,
    // its results from them, for both ways of stepping.
    void StepCell(int r, int c, const fq::step_settings& set, fq::soil_cell_lane& lane, std::ostream& messages);
    void FillCell(int r, int c, fq::soil_cell_lane& lane, std::ostream& messages);
    void StoreCell(int r, int c, fq::soil_cell_lane& lane, const fq::soil_cell_result& res);
    void ClearGlacierCell(int r, int c);
    bool GlacierCell(int r, int c) const;
    // A cell that may take water from its river reach, which the cells of
    // the reach share (re-infiltration); stepped by StepReachCells.
    bool SharesReach(int r, int c) const;
    void StepReachCells(const fq::step_settings& set);
    // The cell's exchanges beyond its column (unsatzon_exchange.cpp).
    fq::siltingup_water SiltingUpWater() const;
    void PrepareExchanges();
    void FillCellExchanges(int r, int c, fq::soil_cell_input& in, fq::soil_cell_state& st,
                           std::ostream& messages);
    // The reach of a "river_links" value: error 199, told on messages, when
    // it names none.
    riverflow_record* RiverReach(float link, std::ostream& messages);
    void StoreCellExchanges(int r, int c, const fq::soil_cell_result& res, const fq::soil_cell_state& st);
    bool siltingup_note_written_ = false;
    std::vector<fq::soil_type_constants> soil_constants_;
    std::vector<std::unique_ptr<row_worker>> row_workers_;  // per thread
    std::vector<char> in_lanes_;  // per soil type: whose cells step in the lanes, this step

    // Substances (unsatzon_tracer_records.cpp, unsatzon_tracer_step.cpp).
    void SetupSoilTracers();
    void SetupSoilTracer(int j);
    void StartTracerStack(soil_tracer_record& t, const tracer_info& info, const std::string& label);
    void LinkGroundwaterTracers();
    // Level 1 as a concentration, also the groundwater's top layer.
    void StartTracerMaps();
    void ReleaseSoilTracers();
    // Tracer j in layer k as a concentration; dry_value at θ ≤ dry.
    float LayerConcentration(int r, int c, int j, int k, double dry, float dry_value) const;
    // The substances' records of every lane not yet made for them.
    void PrepareCellTracers();
    void FillCellTracers(int r, int c, const fq::soil_cell_input& in, fq::cell_tracers& ct);
    void StoreCellTracers(int r, int c, fq::cell_tracers& ct);
    void StartTracerStep();
    // Into block b's entries and its tracers' baseflow sums
    // (baseflow[j - 1][i][2]: mass and water).
    void CollectTracerCell(int b, int r, int c, int i, int z, double w);
    void EndTracerStep();
    void AppendTracerControlRecords();
    void WriteTracerRings(bool full_only);
    void FlushTracerStatistics();
    std::vector<soil_tracer_record> tracers_;  // 1..T

    fq::owned_grids owned_;  // its grids and stacks
    const fq::full_table_message* full_table_ = nullptr;
    std::string flow_times_file_;
    runoff_rows QD_rows_, QDd_rows_, QI_rows_, QIi_rows_, QBb_rows_, Qg_rows_;
    std::vector<riverflow_record> riverflow_records_;

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
    fq::subbasin_table subbasin_table_;
    float** subbasin_grid_ = nullptr;
    std::string subbasin_grid_file_;
};
