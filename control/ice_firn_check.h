#pragma once
// Glaciers must be zones of their own: in every zone that holds an ice_firn
// value above nodata every cell must be ice or firn (1 to 2). Cells outside
// glaciers hold nodata.

namespace fq {

// Zone cells are those above nodata; code_index maps their codes to zones
// 1..number_of_zones. False, with the first offending cell, when a glacier
// zone holds a cell outside 1..2.
bool GlacierZonesAreWhole(float** zones, float** ice_firn, int nrows, int ncols, float nodata,
                          const int* code_index, int number_of_zones, int& bad_row, int& bad_col);

}  // namespace fq
