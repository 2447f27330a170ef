/*
 * Turns the subbasin grid into a table with one record per code, in two passes over the same
 * cells. RankSubbasinCodes checks the codes and builds the records and the code index;
 * CompleteSubbasins then adds up cell counts and weights and derives the shares and the area,
 * relying on the codes having been accepted before.
 */
#include "soil/subbasin_table.h"

#include <algorithm>
#include <cmath>

#include "framework/grid_view.h"

namespace fq {

subbasin_code SubbasinCodeOf(float value, int& code) {
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    // The negated test also refuses NaN. 32767.5 rounds to 32768 and is out of range, while -0.3
    // rounds to 0 and is refused below as not whole.
    if (!(rounded >= 0.0 && rounded <= kLargestSubbasinCode)) return subbasin_code::out_of_range;
    code = static_cast<int>(rounded);
    // Rounding and truncating must not place one cell in two subbasins.
    if (static_cast<double>(value) != rounded) return subbasin_code::not_whole;
    return code == 0 ? subbasin_code::zero : subbasin_code::ok;
}

namespace {
// Visits the subbasin cells of the rows' extents with their codes; stops
// at the first cell for which visit returns false.
template <class Visit>
bool ForEachSubbasinCell(float** grid, const row_extent* extents, int nrows, float nodata, Visit visit) {
    // The extents bound the columns: the grid reaches at least to their last.
    int ncols = 0;
    for (int r = 1; r <= nrows; ++r) ncols = std::max(ncols, extents[r].last);
    return AllDomainCells(DataCellsOf(grid_view{grid, nrows, ncols, nodata}, extents),
                          [&](int r, int c) { return visit(r, c, grid[r][c]); });
}
}  // namespace

bool RankSubbasinCodes(float** grid, const row_extent* extents, int nrows, float nodata, subbasin_table& table,
                       subbasin_fault& fault) {
    std::vector<char> seen(kLargestSubbasinCode + 1, 0);
    int count = 0;
    int largest = 0;
    const bool ranked = ForEachSubbasinCell(grid, extents, nrows, nodata, [&](int, int, float v) {
        int code = 0;
        const subbasin_code s = SubbasinCodeOf(v, code);
        if (s != subbasin_code::ok) {
            fault = {s, v};
            return false;
        }
        if (seen[static_cast<std::size_t>(code)]) return true;
        // Counts distinct codes only. The reason ok together with the result false tells the
        // caller of too many codes.
        if (++count > kMaxRankedCodes) {
            fault = {subbasin_code::ok, v};
            return false;
        }
        seen[static_cast<std::size_t>(code)] = 1;
        if (code > largest) largest = code;
        return true;
    });
    table = subbasin_table{};
    if (!ranked) return false;

    table.number = count;
    table.largest_code = largest;
    table.records.assign(static_cast<std::size_t>(count) + 1, zone_record{});
    table.records[0].zonenwert = 1.0;
    table.records[0].rel = 1.0;
    table.code_index.assign(static_cast<std::size_t>(largest) + 1, 0);
    int k = 0;
    // Going through the flags in code order sorts without a sort: cells with 7, 3 and 12 give
    // records 1 to 3 for 3, 7 and 12, and code_index[7] = 2.
    for (int code = 1; code <= largest; ++code) {
        if (!seen[static_cast<std::size_t>(code)]) continue;
        table.records[static_cast<std::size_t>(++k)].zonenwert = code;
        table.code_index[static_cast<std::size_t>(code)] = k;
    }
    return true;
}

subbasin_completion CompleteSubbasins(float** grid, float** weights, const row_extent* extents, int nrows,
                                      float nodata, float cellsize, subbasin_table& table) {
    ForEachSubbasinCell(grid, extents, nrows, nodata, [&](int r, int c, float v) {
        int code = 0;
        SubbasinCodeOf(v, code);  // ranked already: a known whole code
        zone_record& z = table.records[static_cast<std::size_t>(table.code_index[static_cast<std::size_t>(code)])];
        const double w = weights != nullptr ? static_cast<double>(weights[r][c]) : 1.0;
        // Adds to the records, so they must come fresh from the ranking; a second call would count
        // the cells twice.
        z.sx += 1.0;
        z.n += w;
        z.RelCellSum += w;
        return true;
    });
    float total = 0.0f;
    for (int i = 1; i <= table.number; ++i) total += static_cast<float>(table.records[static_cast<std::size_t>(i)].n);
    if (table.number < 1 || total == 0.0f) return subbasin_completion::no_subbasins;
    for (int i = 1; i <= table.number; ++i) {
        zone_record& z = table.records[static_cast<std::size_t>(i)];
        z.rel = z.n / total;
    }
    const float weighted_area = total * cellsize;
    // 400 cells of weight 1 at 500 m give 400 · 500 · 500 / 1000000 = 100 km2.
    table.records[0].rel = static_cast<double>(cellsize * weighted_area) / 1000000.0;
    // Ranking accepts up to 16000 codes, so 8001 and more are refused only here, with the table
    // already filled.
    return table.number > kMaxSubbasins ? subbasin_completion::too_many_subbasins : subbasin_completion::ok;
}

}  // namespace fq
