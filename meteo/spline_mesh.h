#pragma once
// The stations of a mesh sorted into columns of equal length, for the
// spline interpolation, and the node values of one record.
#include <ostream>
#include <vector>

#include "meteo/station_mesh.h"

namespace fq {

// columns[j] lists the stations (1..n) of column j from north to south;
// the columns in the order found, from west to east.
struct spline_mesh_columns {
    int rows = 0;
    std::vector<std::vector<int>> columns;
};

// 1 when any of a[1..n] is nonzero, else 0.
int AnyNonZero(const int* a, int n);

// Walks down and up from the westernmost station not yet taken until every
// station belongs to a column. Columns of unequal length: message and 70.
spline_mesh_columns BuildSplineColumns(std::ostream& out, const station_points& p, const mesh_spacing& m);

// mesh_values[i][j] := the value of the station at node (i, j); a missing
// station value (below -nodata) becomes the spline's own marker.
void FillMeshValues(float** station_index, const double* values, int rows, int columns, float nodata,
                    float spline_marker, float** mesh_values);

}  // namespace fq
