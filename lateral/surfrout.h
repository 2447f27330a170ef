#pragma once
// Routing of surface runoff over the grid, on the zones of the zone grid.
// Each step the soil model's direct runoff becomes the surface storage of
// its cell and flows in sub-steps from cell to cell (geometry, velocity and
// roughness in lateral/surface_flow_*.h, lateral/roughness_laws.h) until it
// reaches a river cell. What reached the river cells and the soil model's
// interflow then pass per zone through travel-time zones and two linear
// storages; with the soil model's baseflow they are the runoff Qg, which
// the discharge routing takes in place of the soil model's.
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/grid_domain.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/travel_time_blocks.h"
#include "framework/travel_time_zones.h"
#include "framework/value_checks.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_block_sums.h"
#include "lateral/roughness_laws.h"
#include "lateral/surface_flow_geometry.h"
#include "lateral/surface_inflow_row.h"

// The grids the model looks up (owned by others).
struct surfrout_inputs {
    float** elevation = nullptr;
    std::vector<float**> landuse;   // layers 1..M (element 0 unused)
    std::vector<float**> coverage;  // required, not used
    float** soil_types = nullptr;   // required, not used
    float** surface_storage = nullptr;  // "SurfStorSiltingUp" [mm]
    float** directflow = nullptr;       // [mm per step]
    float** interflow = nullptr;
    float** river_depth = nullptr;
    float** river_width = nullptr;
    float** river_links = nullptr;  // required, not used
    float** flow_time_intervals = nullptr;  // travel-time interval per cell
    std::string flow_times_file;
};

struct surfrout_settings {
    // The flow paths: into several or a single direction, on the elevation
    // model or on the water surface (elevation plus water depth).
    enum flowpath : int {
        kMultipleOnElevation = 1,
        kSingleOnElevation = 2,
        kMultipleOnWaterSurface = 3,
        kSingleOnWaterSurface = 4,
    };
    int flowpath_method = kMultipleOnElevation;  // 1..4; anything else acts as 1
    double anl_max_error = 0.0;
    int anl_max_steps = 0;
    double velocity_max_error = 0.0;
    int velocity_max_steps = 0;
    double min_substep = 0.0;  // [s]
    double max_substep = 0.0;
    double min_crop_depth = 0.0;  // [m]
    double concentration_factor = 1.0;

    bool OnWaterSurface() const {
        return flowpath_method == kMultipleOnWaterSurface || flowpath_method == kSingleOnWaterSurface;
    }
    bool SingleDirection() const {
        return flowpath_method == kSingleOnElevation || flowpath_method == kSingleOnWaterSurface;
    }
};

// Levels 0..10 per cell ([row][column][level]) and a companion grid.
struct surfrout_stack {
    std::string file_name;
    int write_code = 0;
    int index = 0;  // gridinfo entry
    float*** levels = nullptr;
    float** grid = nullptr;
};

// A grid the model uses and may have found in gridinfo instead of making
// it: then its index is stored negated and it is not ours to free (those
// made here are in owned_).
struct surfrout_grid {
    int index = 0;
    float** grid = nullptr;
};

struct surfrout_statistic {
    std::string file_name;
    int code = 0;
    std::vector<zone_record> zones;  // 0..number of zones
    std::unique_ptr<zonalstatistic> series;
};

enum surfrout_statistic_id : int { kQDSR, kQISR, kQBSR, kQGSR, kSurfroutStatistics };

struct surfrout_tracer_grids {
    float** conc_qd = nullptr;  // "_CONC_QD_%i_" of the soil model
    float** conc_qi = nullptr;  // "_CONC_QI_%i_"
    float** siltingup = nullptr;  // the silting-up storage concentration
    int siltingup_index = -1;     // its entry when made here, -1 when found
};

// The cells of each row that the later sub-steps of a step still change.
// Without the water surface a cell's weights and velocities are those of
// the first sub-step and its fluxes only shrink: a dry cell that gives and
// takes no water ends every later sub-step as it began, bit for bit, and
// is left out of them (lateral/surfrout_substeps.cpp).
struct surfrout_work_cells {
    bool in_use = false;  // false: every domain cell
    int ncols = 0;
    std::vector<int> count;      // per row 1..nrows
    std::vector<int> settled;    // per row, the cells left out
    std::vector<int> columns;    // row r's from (r - 1) * ncols on
    std::vector<char> unusual;   // per row: a tracer storage that is not finite
    // Of those, the cells whose fluxes are worked out again every sub-step
    // (river cells, weights that are not numbers). The others keep theirs:
    // between the second and the last sub-step only these get new fluxes,
    // and the last writes every cell's water level.
    bool fluxes_of_recomputed_only = false;
    std::vector<int> recompute_count;
    std::vector<int> recompute_columns;
    void Size(int nrows, int cols);
    int* Row(int r) { return columns.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(ncols); }
    int* RecomputeRow(int r) {
        return recompute_columns.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(ncols);
    }
};

// The sub-steps' fluxes by level as planes, with each cell's outflow, so
// that a row's inflows read the neighbours side by side, and the row
// results before they go into the model's grids: rows 1..nrows, columns
// 0..ncols.
struct surfrout_substep_planes {
    int stride = 0;
    std::array<std::vector<float>, 9> flux;  // levels 1..8 [m3/s]
    std::vector<float> out_sum;              // the positive fluxes summed [m3/s]
    std::vector<float> in, out;              // over a sub-step [m3]
    std::vector<std::vector<float>> mass;    // per tracer 1..T, its inflow times 1000
    void Size(int nrows, int ncols, int tracers);
    float* Row(std::vector<float>& v, int r) { return v.data() + static_cast<std::size_t>(r) * stride; }
    // Cell (r, c)'s fluxes f[1..8] into the planes, and their positive sum.
    void Publish(int r, int c, const float* f);
};

// The runoff arrays rows 0..T of zones 0..N that the model owns.
struct surfrout_runoff {
    std::vector<std::vector<float>> rows;
    std::vector<float*> pointers;
    void Allocate(int tracers, int zones);
    runoff_array Get() { return pointers.empty() ? nullptr : pointers.data(); }
};

// needs: fq::labels::kLanduse and kVegetationCoverage per layer, kSoilTypes,
//        kSurfStorSiltingUp (lateral/land_surface_grids.h), kDirectflow,
//        kInterflow, kRiverDepth, kRiverWidth, kRiverLinks, kFlowTimes and
//        the soil model's kFlowTimeIntervals (without it kFlowTimes holds
//        the intervals);
//        per tracer kConcQdPrefix, kConcQiPrefix + "<t>_" and, when present, the
//        silting-up storage TracerStorageLabel(t, kSiltingUpModel).
// provides: fq::labels::kSurfaceRoutingVelocity, kSurfaceRoutingFluxes,
//        kSurfaceRoutingWeights, kSurfaceRoutingTotalInput; kPlanCurvature,
//        kSurfaceRoutingQIn, kSurfaceRoutingQOut, kCriticalShearStress
//        unless registered before; per tracer the silting-up storage when
//        the silting-up model has none.
// writes (docs/grid-contracts.md): kDirectflow and kConcQdPrefix + "<t>_"
//        (what is left after routing), kSurfStorSiltingUp and the
//        silting-up model's tracer storage.
class surfaceroutingclass : public teilmodellklasse {
public:
    // The word that opens the optional storage statistic line:
    //   storage_statistic surfstorage.stat 2024
    static constexpr const char* kStorageStatisticKeyword = "storage_statistic";
    surfaceroutingclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                        const std::string& name, const model_context& ctx);

    void Release() override;
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    void Step(long hour, long day, long month, long year) override;
    void FlushStatistics() override;

    virtual void InitFlowTimeZones();
    // A restart (readgrid 1): the runoff waiting in the travel-time zones
    // and the linear storages from the storage content file's section of
    // this model; the name is kept for the end of the run, which appends
    // the section behind the routing's and the soil model's.
    void ReadStorageContent(const std::optional<std::string>& file_name);
    // Its runoff per zone; none while off; while on an array not made yet
    // is error 57.
    virtual runoff_array GetQg();
    virtual void SetQBb(runoff_array qbb);
    virtual void SetQI(runoff_array qi);
    virtual void SetQD(runoff_array qd);
    virtual void SetKelsqd(recession_array k);
    virtual void SetKelsqi(recession_array k);
    // The glacier subbasins (flags 0..N, empty without glaciers) and the
    // soil model's runoff, whose entries of those subbasins hold the
    // glaciers' outflow: it joins this model's runoff there, which the
    // routing takes instead of the soil model's.
    void SetGlacierOutflow(const_runoff_array soil_runoff, std::vector<char> glacier_subbasins);
    // The soil model's subbasins (records 1..count, codes in zonenwert)
    // index QBb, kelsqd and kelsqi: they must be the zones of the zone grid
    // in the same order, else error 17.
    virtual void CheckSubbasins(const zone_record* subbasins, int count);
    // The stable sub-step [s]: the shortest time a weighted flow needs to
    // cross a cell.
    virtual float CalcStableTimeStep();
    // In- and outflow volumes of one cell over a sub-step of dt seconds.
    virtual void AccumulateInOut(int r, int c, float dt);

    surfrout_inputs inputs;
    surfrout_settings settings;
    char siltingup_grids_found = 1;
    std::array<surfrout_stack, 3> stacks;  // velocity, fluxes, weights
    surfrout_grid water_depth;     // "SurfaceRoutingTotalInput" [m]
    surfrout_grid plan_curvature;  // "Plancurvature"
    surfrout_grid inflow;          // "SurfaceRoutingQIn"
    surfrout_grid outflow;         // "SurfaceRoutingQOut"
    surfrout_grid critical_shear;  // "CriticalShearStress" [N/m2]
    std::array<surfrout_statistic, kSurfroutStatistics> statistics;
    // The water the model holds at the end of a step [mm per zone]: on the
    // land cells, waiting in the travel-time zones and in the two linear
    // storages. Its line is optional, after the readgrid line.
    surfrout_statistic storage_statistic;
    std::vector<surfrout_tracer_grids> tracer_grids;  // tracers 1..T
    // The per-step tracer mass flowing into each cell, per tracer 1..T.
    std::vector<float**> tracer_inflow;
    // The one-level grids made here (water depth, the grids not found, the
    // tracers' silting-up storages); the stacks are freed by hand.
    fq::owned_grids owned_;

    runoff_array QBb = nullptr;
    const_runoff_array glacier_runoff_ = nullptr;
    std::vector<char> glacier_subbasins_;
    recession_array kelsqd = nullptr;
    recession_array kelsqi = nullptr;
    runoff_array QD = nullptr, QDd = nullptr, QI = nullptr, QIi = nullptr, Qg = nullptr;
    travel_time_zones zoneFZT_QD;
    travel_time_zones zoneFZT_QI;
    std::vector<float> maxzeit;  // zones 1..N
    int substeps_of_last_step = 0;
    float substep_of_last_step = 0.0f;  // [s]
    // The cells the later sub-steps of the last step left out as settled;
    // off: every cell in every sub-step (the same bytes, slower).
    long settled_cells_of_last_step = 0;
    bool skip_settled_cells = true;

    enum stack_id : int { kVelocity = 0, kFluxes = 1, kWeights = 2 };
    static constexpr int kStackLevels = 10;

private:
    // The file a registered grid was read from (its label when none is).
    std::string GridFileOf(const std::string& label);
    void LookUpInputs();
    void CheckLanduseIndices();
    void ReadSection();
    void ReadStorageStatisticLine();
    void RegisterGrids();
    surfrout_grid UseOrMake(const std::string& label, float domain_value);
    // A grid of its own in the next free entry: domain_value in the domain,
    // nodata outside.
    float** MakeGrid(const std::string& label, const std::string& file_name, int write_code, float domain_value,
                     int* entry);
    void CreateStatistic(surfrout_statistic& s, const char* entity, int precision);
    void SetupTracerGrids();
    void ShareFlowTimeZones();
    void ReleaseGrids();
    // The end of a good run: the section is taken before the runoff arrays
    // go (with the tracers) and appended at the release.
    std::string StorageSection() const;
    void KeepStorageSection();
    void WriteStorageContent();
    void RewriteSiltingUpStorageAtEnd(int t);
    [[noreturn]] void StorageMismatch(std::FILE* f, const std::string& what, long expected, long found) const;
    // A stored number outside b is refused with 71 naming its line.
    void CheckStoredValue(std::FILE* f, double v, const fq::value_bounds& b, const std::string& what) const;
    // 71 when the current line holds a value more than the set-up asks for.
    void LineEnds(std::FILE* f, const std::string& what) const;
    // The water held on the land after the zones; an older file has none.
    void ReadSurfaceStorage(std::FILE* f);
    // The cells of the water held on the land the restart takes back.
    fq::grid_domain LandCells() const;
    std::string storage_file_name_;
    std::string storage_section_;

    // The step (lateral/surfrout_step.cpp, the sub-steps in
    // lateral/surfrout_substeps.cpp).
    void FillSurfaceStorage();
    void RouteSubsteps();
    struct neighbour_rows;
    // body(c) for the domain cells of row r a sub-step works on.
    template <class Body>
    void ForWorkCells(int r, Body&& body);
    template <class Body>
    void ForFluxCells(int r, Body&& body);
    // After the second sub-step: the cells the later ones still change.
    void FindWorkCells();
    bool Settled(const neighbour_rows& rows, int r, int c) const;
    bool SettledNeighbours(const neighbour_rows& rows, int r, int c) const;
    bool AnyUnusualStorage();
    surfrout_work_cells work_cells_;
    surfrout_substep_planes planes_;
    void PublishFluxes(int r, int c, const float* f);
    void ComputeFluxesRow(int r, int k, std::ostream& row_out);
    void ComputeFluxesCell(const neighbour_rows& rows, int r, int c, int k, std::ostream& row_out);
    // A later sub-step of a cell whose levels are the ground's: false where
    // the full computation is needed.
    bool KeepWeights(int r, int c);
    void CalcVelocities(int r, int c, int k, const fq::surface_cell_levels& l, std::ostream& row_out);
    void LimitSubstepOutflowRow(int r, float dt);
    void LimitSubstepOutflowCell(int r, int c, float dt);
    neighbour_rows NeighbourRows(int r) const;
    void CellLevels(const neighbour_rows& rows, int r, int c, fq::surface_cell_levels& l) const;
    void AccumulateRow(int r, float dt);
    fq::surface_inflow_row InflowRowOf(surfrout_substep_planes& p, int r, int first, int last, float dt) const;
    void CheckWiring() const;
    void UpdateStorageRow(int r);
    // What the storage update of a row's cells reads from the planes.
    struct storage_row_update {
        float area = 0.0f;
        const float* in = nullptr;
        const float* out = nullptr;
        int tracers = 0;
        const float* mass[fq::kMaxTracers + 1] = {};
    };
    storage_row_update StorageRowUpdate(int r);
    bool UpdateStorageCell(const storage_row_update& u, int r, int c);
    void CollectIntoQueues();
    // A cell's water into block b's entries of the travel-time zones.
    void QueueCell(int b, int r, int c);
    fq::travel_time_blocks qd_blocks_, qi_blocks_;  // CollectIntoQueues' sums per block of rows
    void ConcentrateRunoff();
    void CloseSteps(long hour, long day, long month, long year);
    void CollectStorage();
    std::vector<double> storage_held_, storage_weight_;  // per zone, scratch of CollectStorage
    struct storage_sums {
        double held = 0.0, weight = 0.0;
    };
    fq::zone_block_sums<storage_sums> storage_blocks_;  // per block of rows and zone, scratch of CollectStorage
    fq::roughness_params CellRoughness(int r, int c, int u, std::ostream& row_out) const;

    // A cell whose weights, velocities and fluxes a later sub-step keeps
    // when the levels are the ground's: no river cell (it has no weights of
    // its own) and weights that equal themselves (else they count as
    // changed and are worked out again).
    bool KeepsItsWeights(int r, int c) const {
        if (River(r, c)) return false;
        const float* w = stacks[kWeights].levels[r][c];
        return fq::UnchangedWeights(w, w) == 8;
    }
    bool River(int r, int c) const {
        return inputs.river_width[r][c] > 0.0f && inputs.river_depth[r][c] > 0.0f;
    }
    double Weight(int r, int c) const { return cell_weights != nullptr ? cell_weights[r][c] : 1.0; }

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
    std::array<surfrout_runoff, 5> runoff_;  // QD, QDd, QI, QIi, Qg
};
