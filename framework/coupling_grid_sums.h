#pragma once
// Per-cell sums and means of the grids handed to the external model. A cell
// belongs to the domain when the zone grid holds more than nodata there;
// outside it the accumulator holds nodata. A nodata cell of the summed grid
// adds nothing, so a gap in the data does not pull the sum to -9999.
namespace fq {

// acc += grid inside the domain; nodata outside.
void AddCouplingStep(float** acc, float* const* grid, float* const* zones, int nrows, int ncols, float nodata);

// acc := (acc + grid) / steps inside the domain (a nodata cell of grid adds
// nothing); nodata outside.
void FinishCouplingMean(float** acc, float* const* grid, float* const* zones, int nrows, int ncols, float nodata,
                        int steps);

// acc := 0 inside the domain, nodata outside.
void ResetCouplingSum(float** acc, float* const* zones, int nrows, int ncols, float nodata);

}  // namespace fq
