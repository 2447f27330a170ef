#pragma once
// Neighbours in a station mesh: the window search around a station, the
// steps up, down, right and left by one mean spacing, and the four mesh
// stations around every domain cell.
#include <ostream>

#include "framework/zone_record.h"
#include "meteo/lookup_grids.h"

namespace fq {

// Stations 1..n at (x[i], y[i]) (rotated coordinates).
struct station_points {
    const double* x = nullptr;
    const double* y = nullptr;
    int n = 0;
};

// Mean spacings and the tolerance of a step, as fractions of a spacing.
struct mesh_spacing {
    double horizontal = -9999.0;
    double vertical = -9999.0;
    double tolerance = 0.25;
};

enum class mesh_step { up, down, right, left };

// The first station s with px + dx_lo < x(s) < px + dx_hi and py + dy_lo <
// y(s) < py + dy_hi; 0 when none.
int FindStationInWindow(const station_points& p, double px, double py, double dx_lo, double dx_hi, double dy_lo,
                        double dy_hi);

// The neighbour of station s one spacing away in the given direction; 0 when
// s is 0 or no station lies in the window. A negative spacing (none found)
// gives an empty window.
int StepStation(const station_points& p, int s, mesh_step step, const mesh_spacing& m);

// The corners around (x, y): the nearest station of `nearest` (the first on
// equal distances) fixes one corner by the side it lies on, the others are
// stepped from it through the windows of `windows`.
mesh_corners CornerStations(const station_points& windows, const station_points& nearest, double x, double y,
                            const mesh_spacing& m);

// Corners of every domain cell (zone grid not nodata, within the row
// extents) at its interpolation coordinates; a "." after each row.
void ChooseLookupStations(std::ostream& out, const station_points& windows, const station_points& nearest,
                          const mesh_spacing& m, float** cell_x, float** cell_y, float** zone_grid, float nodata,
                          const row_extent* extents, int nrows, int ncols, lookup_grids& grids);

}  // namespace fq
