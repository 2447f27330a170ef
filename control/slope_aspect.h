#pragma once
// Slope angle and aspect of every cell from an elevation grid, by central
// differences over the four direct neighbours, and the filling of the cells
// that this leaves without a value.
namespace fq {

inline constexpr double kDegreesPerRadian = 57.29577951307855;

// Slope in degrees (0 = flat) of the gradient gx (eastward rise per map
// unit) and gy (northward rise).
float SlopeAngle(float gx, float gy);
// The compass direction the slope faces, downhill, in degrees clockwise
// from north; 0 on flat ground.
float SlopeAspect(float gx, float gy);

// Writes slope and aspect (either may be null) of rows 1..nrows, columns
// 1..ncols: nodata on the border and where one of the four neighbours'
// elevation is nodata.
void ComputeSlopeAspect(float** elevation, int nrows, int ncols, float cellsize, float nodata, float** slope,
                        float** aspect);

// Mean of those of the eight neighbours of (row, col) that lie in the grid
// and are not nodata, summed in single precision; false when there is none.
bool NeighbourMean(float** grid, int row, int col, int nrows, int ncols, float nodata, float& mean);
// The same for angles in degrees: the direction of the mean unit vector, in
// [0, 360), so that 350 and 10 give 0. When the vectors cancel the
// arithmetic mean is taken.
bool NeighbourCircularMean(float** grid, int row, int col, int nrows, int ncols, float nodata, float& mean);

// Fills, row by row, each cell whose elevation is not nodata but whose slope
// or aspect is, from its neighbours (values filled before count); the aspect
// first, with the circular mean. Passes repeat until every such cell that
// has a valid neighbour is filled. Either grid may be null.
void FillSlopeAspectGaps(float** elevation, int nrows, int ncols, float nodata, float** slope, float** aspect);

}  // namespace fq
