#pragma once
// What the soil model keeps per tracer: its stack of levels 0..n per cell
// (level 0 the surface) with the 2-D map of its concentration, the runoff
// grids, the grids it reads, its subbasin statistics and the control
// cell's ring.
#include <memory>
#include <string>
#include <vector>

#include "framework/control_point_ring.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_record.h"

struct soil_tracer_record {
    std::vector<zone_record> zones;  // 0..N, the statistics' records
    std::unique_ptr<zonalstatistic> statistics;
    std::string title;  // of the statistics and the control-cell file
    std::string statistics_file, grid_file, point_file;
    float*** stack = nullptr;
    float** map = nullptr;  // the stack's 2-D grid: level 1 as a concentration
    int stack_index = 0;
    float** input_flux = nullptr;
    float** siltingup_flux = nullptr;  // none without the silting-up model's grid
    float** conc_qd = nullptr;         // "_CONC_QD_%i_": amount or concentration of the surface runoff
    float** conc_qi = nullptr;         // "_CONC_QI_%i_": of the interflow
    // The concentration of each cell's baseflow in the step (exfiltration
    // with the groundwater model), rows of ncols + 1.
    std::vector<float> conc_baseflow;
    float** gw_top = nullptr;  // the groundwater model's top-layer concentration
    std::unique_ptr<control_point_ring> ring;
    std::vector<double> baseflow_mass, baseflow_water;  // per subbasin, of the step
};
