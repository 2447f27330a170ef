#pragma once
// The night temperature of long time steps starts each step as the step's
// temperature.
#include "framework/zone_record.h"

namespace fq {

// to := from for every cell of the row extents of rows 1..nrows.
void CopyWithinRowExtents(float* const* from, float** to, const row_extent* extents, int nrows);

}  // namespace fq
