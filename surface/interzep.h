#pragma once
// Interception: per cell and vegetation layer a storage fills from the water
// arriving at the layer, passes the rest on as throughfall and evaporates
// within the layer's potential, which it takes off the layer's potential
// transpiration. Layer 0 holds the cell's totals: its throughfall is the
// water that reaches the ground. The water comes from the snow model, or is
// the precipitation without one. Substances go down the layers with the
// water.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/cell_zone.h"
#include "framework/grid_domain.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/grid_labels.h"
#include "framework/submodel_grids.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/zonalstatistic.h"
#include "surface/interception_layer.h"
#include "surface/interception_tracer_layers.h"

// A tracer's stored values of layers 1..N (N = vegetation_layers): layer 1 keeps the tracer's
// storage grid of the base, layers 2..N have grids of their own.
struct interception_tracer_stores {
    std::vector<float**> grid;  // 1..N
    std::vector<int> index;     // gridinfo entries of layers 2..N; 0 while not registered
};

// A grid of every layer and its statistics: the names of layer 0, the write
// code and the statistics code of all layers.
struct interception_output_lines {
    std::string grid_file;
    int write_code = 0;
    std::string statistics_file;
    int statistics_code = 0;
};

// Lines 3..14 of the section.
struct interception_section {
    int method = 0;  // 1 evaporation within the potential transpiration, 2 within the interception potential
    interception_output_lines throughfall, evaporation, storage;
    float sidicke = 0.0f;  // mm of storage per unit of leaf area index
    int readgrid = 0;      // 1: the storage grids are read from their files
};

// One zone statistics series over a zone array of its own.
struct interception_series {
    std::unique_ptr<zonalstatistic> series;
    std::vector<zone_record> zones;
};

// One of the model's own grids of a layer.
struct interception_grid {
    float** grid = nullptr;
    int index = 0;  // gridinfo entry; 0 while not registered
    interception_series statistics;
};

// The grids of one layer 0..N; layer 0 has no land-use grids.
struct interception_layer_grids {
    float** landuse = nullptr;
    float** leaf_area_index = nullptr;
    float** coverage = nullptr;
    float** pot_transpiration = nullptr;  // reduced by the evaporation
    float** pot_interception = nullptr;
    float** real_transpiration = nullptr;
    interception_grid evaporation, storage, throughfall;
};

// needs (fq::labels): per layer 1..N kLanduse, kLeafAreaIndex,
//   kVegetationCoverage; per layer 0..N kPotTranspiration,
//   kPotInterceptionEvap, kRealTranspiration; kSnowcoverOutflow or
//   kPrecipitation; kElevationModel; kIceFirn when there are glaciers; per
//   tracer the input flux of the snow model, the irrigation or the input.
// provides: per layer 0..N kInterceptionStorage, kInterceptionEvaporation,
//   kThroughfall; per tracer the storages of layers 2..N.
// writes (docs/grid-contracts.md): per layer kPotTranspiration (takes the
//   interception evaporation off it, before the soil model transpires).
class interzeptionsmodellklasse : public teilmodellklasse {
public:
    // Status 0, or the code of the failure: 33 a grid missing, 199 a land
    // use that is no entry of the table, 12 no free grid entry, 17 an
    // unreadable line, 11 the file not closed, 1 memory; 103 for anything
    // else.
    interzeptionsmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                              const std::string& name, const model_context& ctx);

    void Release() override;
    // Per tracer the concentration arriving with the water, from the snow
    // model, the irrigation or an input grid, in this order: 33 without one.
    // With several layers, each layer below the first keeps its stored
    // values in a grid of its own.
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    // On the calling thread: the cells' order fixes the statistics' sums.
    void Step(long hour, long day, long month, long year) override;
    void FlushStatistics() override;

    interception_section section;
    std::vector<interception_layer_grids> layers;  // 0..N
    std::vector<interception_tracer_stores> tracer_stores;  // per tracer 1..T
    float** water_input = nullptr;  // "snowcover_outflow" or "precipitation"
    float** elevation = nullptr;
    float** ice_firn = nullptr;     // glacier cells; null without glaciers

private:
    void ReadSection();
    void ReadOutputLines(interception_output_lines& lines, const char* grid_label, const char* code_label,
                         const char* statistics_label);
    void LookUpGrids();
    void CheckLanduseCodes();
    void RegisterGrids();
    void CreateSeries(interception_series& s, const std::string& file, int code, const std::string& entity);

    // Compared as floats, as the soil model does: an int cast of a large
    // nodata value is undefined.
    bool Glacier(int r, int c) const { return ice_firn != nullptr && ice_firn[r][c] != nodata; }
    void OutsideCell(int r, int c);
    // Scratch of one cell, layers 0..N; one per thread.
    struct cell_scratch {
        std::vector<fq::vegetation_layer> vegetation;
        std::vector<fq::interception_layer_state> states;
        std::vector<fq::interception_layer_result> results;
        std::vector<double> stored;  // a tracer's stored values
    };
    // The cells' water in parallel rows; their statistics afterwards in the
    // order of one thread, so that the zone sums stay the same.
    void GlacierWater(int r, int c, cell_scratch& s);
    void VegetationWater(int r, int c, cell_scratch& s);
    void RegisterTracerStores(int j);
    // Without water results (glaciers) the inflow passes unchanged.
    void TracerWater(int r, int c, cell_scratch& s, const fq::interception_layer_result* water);
    // A cell's statistics into block b of the series (see row_blocks).
    void GlacierStatistics(int b, int r, int c, int z);
    void VegetationStatistics(int b, int r, int c, int z);
    void TracerStatistics(int b, int r, int c, int z);
    template <class F>
    void ForEachSeries(F&& f);
    void StartStatistics();
    void EndStatistics(long hour, long day, long month, long year);

    std::vector<float> intercep_caps_;  // per land-use entry 1..count
    std::vector<cell_scratch> scratch_;
    // What each cell's stores add to each tracer's zone statistics, kept
    // from the parallel pass for the ordered one (cell by cell, tracer by
    // tracer; rows 1..nrows of ncols + 1 columns).
    std::vector<fq::interception_tracer_statistic> tracer_cell_statistics_;
    fq::owned_grids owned_;
    fq::owned_grids tracer_owned_;  // the tracer storages of layers 2..N
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
