#include "control/ice_firn_check.h"

#include <vector>

#include "framework/cell_zone.h"
#include "framework/grid_view.h"

namespace fq {

bool GlacierZonesAreWhole(float** zones, float** ice, int nrows, int ncols, float nodata, const int* code_index,
                          int number_of_zones, int& bad_row, int& bad_col) {
    std::vector<char> glacier(static_cast<std::size_t>(number_of_zones) + 1, 0);
    const grid_domain domain = DomainOf({zones, nrows, ncols, nodata});
    // A zone is a glacier zone for the snow model wherever a value lies
    // above nodata: a 0 or a negative value, left unmarked here, would make
    // the snow model route a zone without ice as a glacier.
    ForEachDomainCell(domain, [&](int r, int c) {
        if (ice[r][c] > nodata) glacier[ZoneOf(code_index, zones, r, c)] = 1;
    });
    return AllDomainCells(domain, [&](int r, int c) {
        if (!glacier[ZoneOf(code_index, zones, r, c)]) return true;
        const float v = ice[r][c];
        if (v >= 1.0f && v <= 2.0f) return true;
        bad_row = r;
        bad_col = c;
        return false;
    });
}

}  // namespace fq
