#pragma once
// Whole-grid work over the model domain: filling a grid with a constant and
// the largest value of a grid.
#include "framework/zone_record.h"

namespace fq {

// value where the zone grid is above nodata, nodata elsewhere.
void FillDomain(float** grid, float** zones, int nrows, int ncols, float nodata, float value);

// The largest value within the row extents, starting from -9999 (so nodata
// of -9999 and below never counts); rows without domain cells are skipped.
float DomainMaximum(float** grid, const row_extent* extents, int nrows, int ncols);

}  // namespace fq
