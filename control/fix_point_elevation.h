#pragma once
// The elevation of a basin cell must be able to move the fix points of its
// land use by altitude.
#include <ostream>
#include <string>

#include "control/fix_point_series.h"

namespace fq {

// True when the fix points of p move with altitude (methods 1 to 4 with a
// non-zero altitude dependence on a day other than TStart and the day after).
bool FixPointsFollowAltitude(const fix_point_layout& p);

// For a land use whose fix points follow altitude: a nodata or NaN
// elevation, or one that shifts a fix point out of the year, prints a
// message naming the grid and the cell and throws 152.
void CheckFixPointElevation(std::ostream& out, const fix_point_layout& p, float elevation, float nodata,
                            const std::string& grid, int row, int col);

}  // namespace fq
