#pragma once
// Whether the header of a zone grid can define the model grid.
#include <string>

#include "framework/grid_header.h"

namespace fq {

// The largest number of rows or columns a zone grid may have.
inline constexpr float kMaxZoneGridSide = 1073741823.0f;

// Why the header cannot define the model grid, or an empty text when it
// can. The cells must fit a file of file_bytes bytes (negative: size
// unknown): four bytes each in a binary grid, at least two (a number and a
// separator) in a text grid; this is checked before the grid is allocated.
std::string ZoneGridHeaderProblem(const float header[kGridHeaderValues], bool ascii, long long file_bytes);

}  // namespace fq
