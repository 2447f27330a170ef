/*
 * Builds a sorted zone table without sorting: one pass over the grid adds up cells and weights in
 * arrays indexed by code and notes the column range of each row, then a pass upwards over the
 * codes numbers the zones from 1. The shares of the total weight come last because they need the
 * finished total.
 */
#include "control/zone_ranking.h"

namespace fq {

zone_ranking_status RankZoneCells(float** zones, float** weights, int nrows, int ncols, float nodata,
                                  float cellsize, zone_ranking& result, zone_ranking_fault& fault) {
    result = zone_ranking{};
    result.extents.assign(static_cast<std::size_t>(nrows) + 1, row_extent{});
    result.extents[0] = row_extent{0, 0};

    // Per possible code: cells and summed weights. Sums are in double, so
    // that they keep growing on grids of many million cells.
    std::vector<double> cells(kLargestZoneCode + 1, 0.0);
    std::vector<double> weight(kLargestZoneCode + 1, 0.0);
    std::vector<char> seen(kLargestZoneCode + 1, 0);
    int zones_seen = 0;
    int largest = 0;

    for (int r = 1; r <= nrows; ++r) {
        const float* z = zones[r];
        const float* w = weights != nullptr ? weights[r] : nullptr;
        row_extent& e = result.extents[r];
        for (int c = 1; c <= ncols; ++c) {
            const float v = z[c];
            // Tested before the code, so that a nodata value such as -9999 is skipped and not
            // reported as invalid.
            if (v == nodata) continue;
            // Columns count from 1, so 0 means that the row has had no domain cell yet.
            if (e.first == 0) e.first = c;
            e.last = c;
            int code = 0;
            if (!ZoneCodeOf(v, code)) {
                fault = {r, c, v};
                return zone_ranking_status::invalid_code;
            }
            if (!seen[code]) {
                // The count rises only at a code's first cell, so the fault names the cell where
                // one zone too many appears.
                if (++zones_seen > kMaxZones) {
                    fault = {r, c, v};
                    return zone_ranking_status::too_many_zones;
                }
                seen[code] = 1;
                if (code > largest) largest = code;
            }
            cells[code] += 1.0;
            weight[code] += w != nullptr ? static_cast<double>(w[c]) : 1.0;
        }
    }
    if (zones_seen == 0) return zone_ranking_status::no_zones;

    // Ascending by code: each code has one record, so this is the order any
    // sort by code gives.
    result.number_of_zones = zones_seen;
    result.largest_code = largest;
    result.table.assign(static_cast<std::size_t>(zones_seen) + 1, zone_record{});
    result.code_index.assign(static_cast<std::size_t>(largest) + 1, 0);
    double total = 0.0;
    int k = 0;
    // Code 0 is a zone like the others: the codes 0, 5 and 7 get the records 1, 2 and 3.
    for (int code = 0; code <= largest; ++code) {
        if (!seen[code]) continue;
        zone_record& z = result.table[++k];
        z.zonenwert = code;
        z.sx = cells[code];
        z.n = z.RelCellSum = weight[code];
        total += z.n;
        result.code_index[code] = k;
    }
    // Weights may add up to 0 although zones were seen; the shares below would then divide by it.
    if (total == 0.0) return zone_ranking_status::no_zones;
    for (int i = 1; i <= zones_seen; ++i) result.table[i].rel = result.table[i].n / total;
    const double cs = cellsize;
    // A total weight of 4 and a cell size of 500 give 4 * 500 * 500 / 1000000 = 1.
    result.table[0].rel = total * cs * cs / 1000000.0;
    return zone_ranking_status::ok;
}

}  // namespace fq
