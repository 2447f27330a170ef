#pragma once
// Bilinear interpolation between the four mesh stations around a cell, with
// inverse distance weighting where the mesh gives no four corners.
#include "meteo/idw_interpolation.h"

namespace fq {

// Station indices (1..n) at the corners of a cell's mesh square; 0 = none.
struct mesh_corners {
    int ne = 0;
    int nw = 0;
    int sw = 0;
    int se = 0;
};

// The value at (x, y) (rotated coordinates) from the corners c over stations
// rx, ry, values (1..n). A corner whose value is missing counts as none; a
// cell without four distinct corners, or a square of no width or height,
// takes the anisotropic idw of all stations.
float BilinearValue(const mesh_corners& c, const double* rx, const double* ry, const double* values, int n, double x,
                    double y, float ratio, const idw_settings& s);

// Residual plus altitude times gradient; the missing marker when either
// part is missing.
float ResidualPlusGradient(float residual, float gradient, double z, float nodata);

}  // namespace fq
