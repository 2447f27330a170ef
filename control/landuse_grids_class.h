#pragma once
// The land-use parameter grids of every land-use layer and the state of the
// dynamic phenology, set up at stage 14 and renewed at the end of each model
// day. Owned by the control-file reader, whose grid table, geometry, dates
// and land-use tables it works on.
#include <string>
#include <vector>

#include "control/landuse_parameter_grids.h"
#include "framework/grid_domain.h"

class defaultini;

class landuse_grids_class {
public:
    explicit landuse_grids_class(defaultini& owner) : d_(owner) {}
    landuse_grids_class(const landuse_grids_class&) = delete;
    landuse_grids_class& operator=(const landuse_grids_class&) = delete;

    // With a multilayer table: one land-use grid per layer; sets the
    // reader's number of land-use layers.
    void CreateLanduseLayerGrids();
    void InitLanduseGrids(int layers);
    // See defaultini::UpdateLanduseGrids.
    void UpdateLanduseGrids(long hour, long day, long month, long year, int step_minutes);
    // A run that goes on from an earlier one: the parameter grids of the
    // day before the start date, which the earlier run's last day end set
    // and its next steps would have used until the start day ends.
    void StartFromDayBefore();
    // A restart: the parameters of the date the earlier run ended with.
    void StartFrom(int day, int month, int year);
    // The date of the parameters in effect.
    int values_day = 0, values_month = 0, values_year = 0;
    // One day (day of the year) of the dynamic phenology in every domain
    // cell and layer.
    void UpdateDynamicPhenology(int day_of_year, int layers);
    // Writes the fix points of layer 1 as they stand at the end, for the
    // next run, and forgets every grid (the reader frees them with its
    // entries). Returns the error code of that write, 0 without one.
    int Release();

    // Parameter grids of land-use layers 1..layers (element 0 unused).
    std::vector<fq::landuse_layer_grids> landuse_parameter_grids;
    // Dynamic phenology, with land uses of methods 3 to 6; the per-layer
    // lists are indexed 1..layers.
    bool dynamic_phenology = false;
    bool cell_fix_points = false;  // methods 5 and 6: fix-point stacks per layer
    int fix_point_depth = 0;       // the most sample days of any land use
    float** temperature_avg = nullptr;
    float** leaf_fall_grid = nullptr;
    float** moving_average = nullptr;
    float*** moving_average_stack = nullptr;
    int moving_average_entry = 0;
    int moving_average_days = 0;
    std::vector<float**> forcing_sum_grids, pheno_start_grids, chilling_sum_grids, forcing_threshold_grids;
    std::vector<float***> start_time_stacks;
    int start_times_end_entry = 0;  // layer 1's stack, written at the end when made here
    float** temperature_grid = nullptr;
    float** mean_theta_grid = nullptr;
    bool phenology_inputs_found = false;

private:
    // A land-use grid at entry next (then the next entry): registered under
    // its label as file name and allocated zero-filled.
    float** RegisterLanduseGrid(int& next, const std::string& label, int write_code);
    // The registered grid of that label, or a new one as above.
    float** TakeOverOrRegister(int& next, const std::string& label, int write_code, bool* registered = nullptr);
    // The cells of the zone grid above nodata, whole rows.
    fq::grid_domain Domain() const;
    void FindDynamicMethods();
    void TakeOverMovingAverage(int& next);
    void CreatePhenologyLayerGrids(int& next, int n);
    void InitLanduseLayer(int n);
    // The parameter grids of layer n as a run starting on that date has them.
    void StartLanduseValues(int n, int day, int month, int year);
    // Per land use (1..) its values on the date when they are the same in
    // every cell (see fq::SameInEveryCell).
    std::vector<fq::landuse_day_values> DayValuesOfLanduses(const fq::landuse_cell& date, bool start) const;
    // The daily mean temperature of the phenology, every step.
    void AccumulateTemperature(int step_minutes);
    // The step that ends a model day: moving average, phenology and
    // parameter grids of the day.
    void UpdateDay(long hour, long day, long month, long year, int layers);

    defaultini& d_;
};
