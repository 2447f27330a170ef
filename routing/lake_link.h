#pragma once
// What a lake of the routing works on: the soil model's grids of its cells,
// found once in the grid table, with its cells and its waterlevel-volume
// table; and the surface inputs of its balance per step.
#include <ostream>

#include "framework/modelobject.h"
#include "routing/lake_ponding.h"
#include "routing/lake_volume_table.h"

namespace fq {

// The grids of the lake balance beyond the ponds.
struct lake_surface_grids {
    float** real_evapotranspiration = nullptr;  // [mm]
    float*** q_down = nullptr;                  // optional: none leaves the groundwater exchange at 0
    float** baseflow = nullptr;                 // optional, likewise
    float** water_input = nullptr;              // [mm] reaching the lake surface
};

struct lake_state {
    lake_grids grids;
    lake_surface_grids surface;
    lake_cells cells;
    lake_volume_table table;
    double cell_area = 0.0;  // [m2], from the grid's cell size in floating point
};

// The look-ups of every lake (an absent required grid is error 33), on the
// grid table and geometry of m.
void LinkLakeGrids(modelobject& m, int tracer_count, lake_state& lake);

// The cells of lake code in the subbasin of tg_code, its table and its
// file (213, 224, 225; 35 for a code without cell).
void BuildLake(lake_state& lake, int code, int tg_code, std::ostream& os);

struct lake_inputs {
    double etr = 0.0, prec = 0.0, qgw = 0.0;  // [m3] of the step
};

// Over the wet cells: evapotranspiration and water input [mm], and the
// exchange with the soil and groundwater below (q_down of the top layer,
// else minus the baseflow, both per second) over seconds.
lake_inputs LakeSurfaceInputs(const lake_state& lake, double seconds);

}  // namespace fq
