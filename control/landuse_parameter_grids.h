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

// The values of a land use on one day, clipped to their ranges, and the
// results of its two vegetation-period tests.
struct landuse_day_values {
    bool valid = false;  // false: the land use's cells compute their own
    float albedo = 0.0f, rs_evaporation = 0.0f;
    float root_depth = 0.0f, leaf_area_index = 0.0f, vegetation_coverage = 0.0f;
    float rsc = 0.0f, rs_interception = 0.0f, roughness_length = 0.0f;
    float vegetation_start = 0.0f, vegetation_stop = 0.0f;
};

// Whether L gives every cell the same values on a day: its fix points move
// neither with the cell's altitude nor with a season start of the cell, and
// it keeps no fix points per cell. (An altitude that is not finite still
// reaches the fix points; such cells compute their own.)
bool SameInEveryCell(const landuse_class& L);

// The values of such a land use for the date of c (row, column, layer and
// altitude are not used), once for all its cells; start selects the limits
// of the start of a run. Not valid for another land use, or when a getter
// fails: the cells then compute their own values and report the failure
// as they always do.
landuse_day_values LanduseDayValues(const landuse_class& L, const landuse_cell& c, bool start);

// Whether a cell at that altitude takes the land use's day values.
bool TakesDayValues(const landuse_day_values& v, float altitude);

// Start of a run: the parameters of land use L, clipped to their ranges;
// the vegetation period starts anew (a start above 0 is kept).
void InitLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g);
// The same from the land use's day values.
void InitLanduseCell(const landuse_day_values& v, const landuse_cell& c, const landuse_layer_grids& g);

// Start of a run, a cell outside the domain or without land use in the
// layer: every parameter is nodata; albedo too when the cell is in the
// domain (outside it the albedo grid is left as read).
void ClearLanduseCellAtStart(const landuse_layer_grids& g, int row, int col, float nodata, bool in_domain);

// End of a model day: the parameters of land use L for the day, clipped to
// their ranges; the vegetation period of the cell restarts on L's reset day.
void UpdateLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g);
// The same from L's day values.
void UpdateLanduseCell(const landuse_day_values& v, const landuse_class& L, const landuse_cell& c,
                       const landuse_layer_grids& g);

// End of a model day, a domain cell without land use in the layer.
void ClearLanduseCellDaily(const landuse_layer_grids& g, int row, int col, float nodata);

}  // namespace fq
