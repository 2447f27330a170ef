#pragma once
// The zone of a cell: the index in the zone table of the code the zone
// grid (or the subbasin grid) holds at the cell. Only for domain cells:
// nodata is no code.
namespace fq {

inline int ZoneOf(const int* zone_code_index, const float* const* zone_grid, int r, int c) {
    return zone_code_index[static_cast<int>(zone_grid[r][c])];
}

}  // namespace fq
