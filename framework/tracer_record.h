#pragma once
// What a submodel keeps per tracer: the tracer's zone statistics series and
// its concentration storage and flux grids. Submodels that carry more per
// tracer add their fields here.
#include <memory>
#include <string>
#include <vector>

#include "framework/zonalstatistic.h"
#include "framework/zone_record.h"

struct tracer_record {
    std::vector<zone_record> zones;  // zones 0..number of zones, worked on by the series
    std::unique_ptr<zonalstatistic> statistics;
    std::string statistics_file;
    std::string storage_file;
    int storage_index = 0;  // gridinfo entries; 0 while not registered
    int flux_index = 0;
    float** storage_grid = nullptr;
    float** flux_grid = nullptr;
    // The grid of the tracer's inflowing concentrations, filled by the
    // submodel that receives the water (snow, interception, silting-up,
    // irrigation, soil); the submodel owns it.
    float** input_flux_grid = nullptr;
    int input_flux_index = 0;  // its gridinfo entry when registered
};
