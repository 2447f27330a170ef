#pragma once
// A lake's water is the ponding storage of the soil model on its cells: the
// cells of "lake_codes" that carry the lake's code. These functions find
// the cells, take the lake's volume and concentrations from their ponds and
// spread a volume back over them as one flat water surface.
#include <ostream>
#include <vector>

#include "framework/grid_domain.h"
#include "routing/lake_volume_table.h"

namespace fq {

// The grids a lake works on, as the soil model holds them.
struct lake_grids {
    float** lake_codes = nullptr;
    float** max_ponding = nullptr;  // [mm]
    float** ponding = nullptr;      // [mm]
    float** subbasins = nullptr;    // "zonegrid_soilmodel"
    float** dem = nullptr;          // [m a.s.l.]
    std::vector<float***> tracers;  // [1..T], the first value of each cell; [0] unused
    grid_domain domain;             // rows, columns and row extents of the model
    float nodata = 0.0f;
    const int* zone_code_index = nullptr;  // codes 0..largest_code
    int largest_code = 0;
};

struct lake_cell {
    int row = 0, col = 0;
};

// The cells of one lake and the rows and columns that enclose them.
struct lake_cells {
    std::vector<lake_cell> cells;  // in row order
    int first_row = 0, last_row = 0, first_col = 0, last_col = 0;
};

// The domain cells with a subbasin code whose lake code is code. Every cell
// must have the DEM + maximum ponding of the first within 0.01 m (else 213)
// and lie in the subbasin of index tg_index (else 224); a code without a
// cell is refused (35), since the lake would have neither level nor volume.
lake_cells CollectLakeCells(const lake_grids& g, int code, int tg_index, int tg_code, std::ostream& os);

// Heights of the cells for the waterlevel-volume table.
std::vector<lake_cell_height> LakeCellHeights(const lake_grids& g, const lake_cells& lake);

// values[0] = the water of the wet cells [m3] over cells of cell_area [m2],
// values[1..T] its volume-weighted concentrations (0 without water).
double LakeContentFromPonding(const lake_grids& g, const lake_cells& lake, double cell_area,
                              std::vector<double>& values);

// The ponds at the level of volume: cells below it get the difference and
// the concentrations content[1..T], cells at or above it run dry.
void SetPondingFromLake(const lake_grids& g, const lake_cells& lake, const lake_volume_table& t, double volume,
                        const std::vector<double>& content);

// The content of a lake that starts from the soil model's ponds: the level
// of the first wet cell and its concentrations; an empty lake without one.
void LakeVolumeFromPonding(const lake_grids& g, const lake_cells& lake, const lake_volume_table& t,
                           std::vector<double>& content);

// Wet cells (pond above 0).
int WetLakeCells(const lake_grids& g, const lake_cells& lake);

}  // namespace fq
