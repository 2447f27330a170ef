#pragma once
// The land-use parameter grids of one land-use layer and the per-cell work
// that fills them from the land-use table: once for the start date and at
// the end of every model day.
#include <ostream>

class landuse_class;

namespace fq {

// The grids of one land-use layer (not owned).
struct landuse_layer_grids {
    float** root_depth = nullptr;
    float** vegetation_coverage = nullptr;
    float** leaf_area_index = nullptr;
    float** rsc = nullptr;
    float** rs_interception = nullptr;
    float** roughness_length = nullptr;
    float** vegetation_start = nullptr;
    float** vegetation_stop = nullptr;
    float** vegetation_duration = nullptr;
    // Layer 1 only: the albedo and soil evaporation resistance grids.
    float** albedo = nullptr;
    float** rs_evaporation = nullptr;
};

// The position of a land use (1..count) that a layer-grid value names, 0
// when it names none: an empty layer, nodata or a value out of range.
int LandusePosition(float value, int count);

// A cell and the date the parameters are taken for.
struct landuse_cell {
    int row = 0;
    int col = 0;
    int layer = 1;
    float altitude = 0.0f;
    int day = 0, month = 0, year = 0;
    int julian_day = 0;
};

// Start of a run: the parameters of land use L, clipped to their ranges;
// the vegetation period starts anew (a start above 0 is kept).
void InitLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g);

// Start of a run, a cell outside the domain or without land use in the
// layer: every parameter is nodata; albedo too when the cell is in the
// domain (outside it the albedo grid is left as read).
void ClearLanduseCellAtStart(const landuse_layer_grids& g, int row, int col, float nodata, bool in_domain);

// End of a model day: the parameters of land use L for the day, clipped to
// their ranges; the vegetation period of the cell restarts on L's reset day.
void UpdateLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g);

// End of a model day, a domain cell without land use in the layer.
void ClearLanduseCellDaily(const landuse_layer_grids& g, int row, int col, float nodata);

}  // namespace fq
