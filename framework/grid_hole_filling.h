#pragma once
// Nodata cells of a grid that was read: the file's nodata becomes the
// model's, and holes inside the model domain take the nearest value found
// in up to ten search rings.
#include <cstdio>
#include <iosfwd>
#include <string>

namespace fq {

inline constexpr int kHoleSearchRings = 10;

// Ring d around (row, col): for k = 0..2d the row row - d + k over the
// columns col - k .. col + k. The first value other than nodata, read from
// grid; false when the ring holds none.
bool FindRingValue(float** grid, int nrows, int ncols, int row, int col, int d, float nodata, float& value);

// Replaces file_nodata by model_nodata, then fills every nodata cell inside
// the domain (reference not model_nodata; every cell when reference is null)
// and, when a value was replaced, clears cells outside the domain. Each
// replacement and the total are noted in log. Prints, notes and throws 25 for
// a hole with no value within ten rings. Returns the number of replacements.
long FillGridHoles(float** grid, float** reference, int nrows, int ncols, float file_nodata, float model_nodata,
                   const std::string& path, std::FILE* log, std::ostream& out);

}  // namespace fq
