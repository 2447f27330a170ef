/*
 * Weighs a grid header against the size of its file before anything is sized from it, after the
 * checks of its sides and its place.
 */
#include "control/zone_grid_header_check.h"

#include <cmath>

namespace fq {

std::string ZoneGridHeaderProblem(const float h[kGridHeaderValues], bool ascii, long long file_bytes) {
    if (std::string p = GridSideProblem(h, kMaxZoneGridSide); !p.empty()) return p;
    if (std::string p = GridPlaceProblem(h); !p.empty()) return p;
    const long double cells = std::floor(static_cast<long double>(h[kHeaderNcols])) *
                              std::floor(static_cast<long double>(h[kHeaderNrows]));
    // A text grid's last number may end the file without a separator.
    const long double needed = ascii ? 2.0L * cells - 1.0L : kBinaryHeaderBytes + 4.0L * cells;
    // A text grid of 3 by 2 cells needs 2 * 6 - 1 = 11 bytes.
    if (file_bytes < 0 || needed > static_cast<long double>(file_bytes))
        return "the header asks for more cells than the file holds (is it a grid file?)";
    return {};
}

}  // namespace fq
